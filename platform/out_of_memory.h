#pragma once
// Memory that runs out anywhere ends the run as a memory block that cannot be obtained does:
// with fatal runtime error 216, through Halt (platform/runtime.h), so that the files in progress
// are removed, the exit procedures report the error and give the terminal back, and the process
// ends with 216. Without this, a string or list of the standard library that cannot grow throws
// std::bad_alloc, which nothing catches: the process aborts (exit 134), its files in progress
// and the terminal left as they were.
//
// A reserve is held from the start and given back when memory first runs out, so that the exit
// procedures find room to report and restore. Should memory run out again on the way out, the
// process ends at once with 216, its files in progress removed. Where several threads run (qpack
// computes keystream ahead), the first one to run out ends the process; the others wait for it.

namespace platform {

// Sets the new-handler (std::set_new_handler) and a terminate handler that takes a std::bad_alloc
// thrown past every handler (a request no allocator can meet, such as a size beyond what the
// library allows) the same way; any other exception goes to the handler that was in place. Both
// programs call it first thing. A caller that wants a failed request back as a null pointer
// (new (std::nothrow)) sets the new-handler aside around it.
void EndRunWhenMemoryRunsOut();

}  // namespace platform
