#include "common/process.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#ifndef Q_OS_WIN
#include <csignal>
#include <pthread.h>
#endif

using namespace lx;

TEST(Process, CapturesBothStreamsTheExitCodeAndTheEnvironment) {
    qputenv("LX_PROCESS_TEST_SET", "from parent");
    ProcessOptions options;
    options.env.insert("LX_PROCESS_TEST_NEW", "new");
    options.env_defaults.insert("LX_PROCESS_TEST_SET", "default ignored");
    options.env_defaults.insert("LX_PROCESS_TEST_DEFAULT", "default used");
    const ProcessResult r = run_process(
        "sh",
        {"-c", "echo \"$LX_PROCESS_TEST_NEW|$LX_PROCESS_TEST_SET|$LX_PROCESS_TEST_DEFAULT\"; "
               "echo oops >&2; exit 3"},
        options);
    qunsetenv("LX_PROCESS_TEST_SET");
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.std_out, "new|from parent|default used\n");
    EXPECT_EQ(r.std_err, "oops\n");
}

TEST(Process, AMissingProgramDoesNotStart) {
    const ProcessResult r = run_process("/nonexistent/program", {});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.isEmpty());
}

#ifndef Q_OS_WIN
TEST(Process, ChildrenGetAFreshSignalMaskAndTheirOwnProcessGroup) {
    // A caller that blocks SIGTERM (the command line does, to handle it in one thread) must
    // not hand that to Tesseract: it could then never be stopped from outside.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old);
    const ProcessResult killed = run_process("sh", {"-c", "kill -TERM $$; sleep 5; echo survived"});
    const ProcessResult group = run_process("sh", {"-c", "echo $$; ps -o pgid= -p $$"});
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    EXPECT_TRUE(killed.crashed);
    EXPECT_FALSE(killed.std_out.contains("survived"));
    const QList<QByteArray> ids = group.std_out.simplified().split(' ');
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0], ids[1]);  // the child leads its own group: no terminal Ctrl-C reaches it
}
#endif
