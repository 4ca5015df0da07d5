// SPDX-License-Identifier: GPL-3.0-or-later
// Parameterised tables whose rows carry a 'name' field, which becomes the name of each case.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zoral::test
{

/** The fixture of a table of named rows: using MyCases = NamedCaseTest<MyRow>; */
template <typename Case>
class NamedCaseTest : public testing::TestWithParam<Case>
{
};

/** Names each case after its row's 'name' field: INSTANTIATE_TEST_SUITE_P (..., CaseName{}). */
struct CaseName
{
    template <typename Case>
    std::string operator() (const testing::TestParamInfo<Case>& row) const
    {
        return row.param.name;
    }
};

} // namespace zoral::test
