#include "app/shutdown.h"

#include <QThreadPool>
#include <cstdio>
#include <cstdlib>

#include "common/process.h"
#include "common/scratch_dir.h"

namespace lx {

namespace {

// How long a stopped batch may take to leave its file once its children are gone.
constexpr int kLetGoMs = 5000;

}  // namespace

void quit_now(int exit_code, const std::function<void()>& stop_work) {
    if (stop_work) stop_work();
    kill_running_children();
    // The batch runs on the global pool: once it has returned, no folder of its is in use,
    // and none can be made again after remove_own_scratch_dirs.
    QThreadPool::globalInstance()->waitForDone(kLetGoMs);
    kill_running_children();    // anything started in the meantime
    remove_own_scratch_dirs();  // no destructor runs after this
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exit_code);
}

}  // namespace lx
