#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "common/process.h"

namespace lx {

void quit_now(int exit_code) {
    kill_running_children();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exit_code);
}

}  // namespace lx
