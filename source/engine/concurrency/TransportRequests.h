// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace zoral
{

/** The PLAY requests: two flags that the editor's PLAY action writes on the message thread and
    that the audio thread reads and clears once per block against the host's transport.

    Together with the host's playing flag H they make the SCRATCH play state:
        H  paused  internal
        0    0        0      STOPPED
        0    0        1      INTERNAL CLOCK
        1    0        0      FOLLOWING DAW
        1    1        0      PAUSED (DAW RUNNING)
    The audio thread's settle() clears 'paused' whenever the host is stopped and 'internal'
    whenever the host runs unpaused, so any other combination lasts at most one block: a PLAY
    press decided on a snapshot that is one block old is brought back into this table by the next
    block, without either side waiting.

    Every access is a sequentially consistent atomic load or store (no read-modify-write: each
    side only ever stores a decided value). A PLAY press stores 'paused' before 'internal', so a
    block that sees the new 'internal' also sees the 'paused' that went with it. */
struct TransportRequests
{
    /** The user asked for the internal beat clock. Writers: message (PLAY sets or clears it),
        audio (clears it while the host runs unpaused). Readers: audio. */
    std::atomic<bool> internalPlayRequested{false};

    /** The user paused the voice while the host plays. Writers: message (PLAY sets or clears
        it), audio (clears it while the host is stopped). Readers: audio, message (editor status). */
    std::atomic<bool> userPausedHost{false};

    /** What one block makes of the requests. */
    struct Decision
    {
        bool follow = false; ///< the voice follows the running host transport
        bool run = false;    ///< the internal beat clock runs
    };

    /** [audio] Once per block, with the host's playing flag of that block: clears the request
        that the host's state overrides and decides whether the voice follows the host and whether
        the internal clock runs. */
    Decision settle (bool hostPlaying) noexcept
    {
        Decision d;
        if (!hostPlaying)
        {
            userPausedHost.store (false);
        }
        else if (!userPausedHost.load())
        {
            internalPlayRequested.store (false);
            d.follow = true;
        }
        // Read after the stores above, so a host that started this block stops the clock at once.
        d.run = internalPlayRequested.load();
        return d;
    }

    /** [message] The PLAY action, decided on the last published play gate ('playing') and host
        flag ('hostPlaying'): playing pauses (remembering that the host runs) and drops the
        internal clock; stopped un-pauses and, with the host stopped, asks for the internal clock. */
    void pressPlay (bool playing, bool hostPlaying) noexcept
    {
        if (playing)
        {
            if (hostPlaying)
                userPausedHost.store (true);
            internalPlayRequested.store (false);
        }
        else
        {
            userPausedHost.store (false);
            if (!hostPlaying)
                internalPlayRequested.store (true);
        }
    }
};

static_assert (std::atomic<bool>::is_always_lock_free, "the audio thread must never fall back to a lock here");

} // namespace zoral
