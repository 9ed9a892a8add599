#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "common/process.h"
#include "common/scratch_dir.h"

namespace lx {

void quit_now(int exit_code) {
    kill_running_children();
    remove_own_scratch_dirs();  // no destructor runs after this
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exit_code);
}

}  // namespace lx
