#include "shell/setuperror.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

using testsupport::readFile;
using testsupport::writeExecutable;

namespace {

const QString cancelledText = QStringLiteral("Setup cancelled.");
const QString genericText = QStringLiteral("Setup could not finish. Choose Show details for the log, then retry.");

// A launcher with an open attempt log and a scratch folder for the commands' marker files.
struct Attempt
{
    testsupport::Sandbox sandbox;
    std::unique_ptr<StudioLauncher> launcher = sandbox.launcher();
    QString log = sandbox.path(QStringLiteral("setup-test.log"));
    QString scratch = sandbox.path(QStringLiteral("scratch"));

    Attempt()
    {
        QDir().mkpath(scratch);
        launcher->openAttemptLog(log);
    }
    QString script(const char *name, const QByteArray &body) const
    {
        QString path = scratch + QLatin1Char('/') + QLatin1String(name);
        writeExecutable(path, "#!/bin/sh\n" + body);
        return path;
    }
    QString marker(const char *name) const { return scratch + QLatin1Char('/') + QLatin1String(name); }
};

// What a call to run() ended with: nothing on success, else the exception's text and kind.
struct Outcome
{
    bool finished = false;
    std::optional<QString> error;
    bool platformError = false;
};

Outcome runNow(StudioLauncher &launcher, const QString &executable, const QStringList &arguments = {})
{
    Outcome outcome;
    try {
        launcher.run(executable, arguments);
    } catch (const std::system_error &error) {
        outcome.error = QString::fromUtf8(error.what());
        outcome.platformError = true;
    } catch (const std::exception &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    outcome.finished = true;
    return outcome;
}

// run() on a worker thread, as the installation worker calls it. A command still running when
// the test gives up is killed through the pid it wrote, so a failing test cannot hang.
class BackgroundRun
{
public:
    BackgroundRun(StudioLauncher &launcher, QString executable, QStringList arguments, QString pidFile,
                  std::function<void()> prepare = {})
        : pidFile_(std::move(pidFile))
    {
        thread_ = std::thread([this, &launcher, executable = std::move(executable), arguments = std::move(arguments),
                               prepare = std::move(prepare)] {
            if (prepare)
                prepare();
            outcome_ = runNow(launcher, executable, arguments);
            done_ = true;
        });
    }
    ~BackgroundRun()
    {
        if (!done_) {
            const pid_t pid = readFile(pidFile_).trimmed().toInt();
            if (pid > 0)
                ::kill(-pid, SIGKILL);
        }
        thread_.join();
    }
    bool done() const { return done_; }
    const Outcome &outcome() const { return outcome_; }

private:
    QString pidFile_;
    std::atomic<bool> done_{false};
    Outcome outcome_;
    std::thread thread_;
};

bool hasContent(const QString &path)
{
    return !readFile(path).trimmed().isEmpty();
}

// Gone, or a zombie waiting for its new parent to reap it.
bool processEnded(pid_t pid)
{
#ifdef __linux__
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return stat.isEmpty() || (close > 0 && stat.mid(close + 2, 1) == "Z");
#else
    // macOS has no /proc; ps prints nothing for a process that is gone.
    QProcess ps;
    ps.start(QStringLiteral("/bin/ps"),
             {QStringLiteral("-o"), QStringLiteral("stat="), QStringLiteral("-p"), QString::number(pid)});
    ps.waitForFinished();
    const QByteArray state = ps.readAllStandardOutput().trimmed();
    return state.isEmpty() || state.startsWith('Z');
#endif
}

#ifdef __linux__
// The processes `parent` has started and not yet reaped.
QList<pid_t> childrenOf(qint64 parent)
{
    QList<pid_t> children;
    for (const QByteArray &pid : readFile(QStringLiteral("/proc/%1/task/%1/children").arg(parent)).split(' '))
        if (pid.trimmed().toInt() > 0)
            children << pid.trimmed().toInt();
    return children;
}
#endif

} // namespace

class RunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedWhenAlreadyCancelled()
    {
        Attempt attempt;
        const QString started = attempt.marker("started");
        const QString command = attempt.script("command", "touch \"$1\"\n");
        attempt.launcher->cancelSetup();
        QCOMPARE(attempt.launcher->status->text(), QStringLiteral("Cancelling setup…"));

        const Outcome outcome = runNow(*attempt.launcher, command, {started});
        QCOMPARE(outcome.error, cancelledText);
        QVERIFY(!QFile::exists(started));
        QVERIFY(!attempt.launcher->hasChild());
    }

    void successLeavesNoChild()
    {
        Attempt attempt;
        const Outcome outcome = runNow(*attempt.launcher, attempt.script("command", "exit 0\n"));
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY(!attempt.launcher->hasChild());
    }

    void failedCommand_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("exit status 2") << QByteArray("exit 2\n");
        QTest::newRow("exit status 255") << QByteArray("exit 255\n");
        QTest::newRow("killed by a signal") << QByteArray("kill -KILL $$\n");
        QTest::newRow("terminated without a cancel") << QByteArray("kill -TERM $$\n");
        // As a bootstrap killed by the system while pip runs.
        QTest::newRow("killed while its own child runs") << QByteArray("sleep 30 &\n"
                                                                       "echo $! > \"$1/grandchild\"\n"
                                                                       "kill -KILL $$\n");
    }

    void failedCommand()
    {
        QFETCH(QByteArray, body);
        Attempt attempt;
        const Outcome outcome = runNow(*attempt.launcher, attempt.script("command", body), {attempt.scratch});
        QCOMPARE(outcome.error, genericText);
        QVERIFY(!outcome.platformError);
        QVERIFY(!attempt.launcher->hasChild());
        const pid_t grandchild = readFile(attempt.marker("grandchild")).trimmed().toInt();
        if (grandchild > 0)
            QTRY_VERIFY2_WITH_TIMEOUT(processEnded(grandchild), "the command's own child outlived it", 5000);
    }

    void unstartableCommand_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing") << QStringLiteral("no such/tool") << QByteArray("No such file or directory");
        QTest::newRow("not executable") << QStringLiteral("plain") << QByteArray("Permission denied");
        QTest::newRow("a folder") << QStringLiteral("scratch") << QByteArray("Permission denied");
    }

    void unstartableCommand()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, reason);
        Attempt attempt;
        testsupport::writeFile(attempt.sandbox.path(QStringLiteral("plain")), "exit 0\n");
        const QString executable = attempt.sandbox.path(relative);

        const Outcome outcome = runNow(*attempt.launcher, executable);
        QVERIFY(outcome.platformError);
        QCOMPARE(outcome.error, QStringLiteral("Could not start “%1”: %2").arg(executable, QLatin1String(reason)));
        QVERIFY(!attempt.launcher->hasChild());
    }

    void cancelEndsTheCommandAndWhatItStarted()
    {
        Attempt attempt;
        const QString command = attempt.script("command", "sleep 30 &\n"
                                                          "echo $! > \"$1/grandchild\"\n"
                                                          "echo $$ > \"$1/pid\"\n"
                                                          "wait\n");
        BackgroundRun run(*attempt.launcher, command, {attempt.scratch}, attempt.marker("pid"));
        QTRY_VERIFY(hasContent(attempt.marker("pid")));
        const pid_t grandchild = readFile(attempt.marker("grandchild")).trimmed().toInt();
        QVERIFY(grandchild > 0);

        attempt.launcher->cancelSetup();
        QTRY_VERIFY_WITH_TIMEOUT(run.done(), 10000);
        QCOMPARE(run.outcome().error, cancelledText);
        QVERIFY(!attempt.launcher->hasChild());
        QTRY_VERIFY2(processEnded(grandchild), "the command's own child outlived the cancel");
    }

    void killedLauncherEndsTheCommandsWholeGroup_data()
    {
        QTest::addColumn<QString>("preload");
        QTest::newRow("close_range available") << QString();
#ifdef __linux__
        // Kernels before 5.9 and some container profiles refuse it.
        QTest::newRow("close_range refused") << QStringLiteral(VLMR_BUILD_DIR "/tests/libvlmr_refuse_close_range.so");
#endif
    }

    void killedLauncherEndsTheCommandsWholeGroup()
    {
        QFETCH(QString, preload);
        Attempt attempt;
        // Not a shell, which holds descriptors of its own: this one holds only what it inherited.
        const QString command = QStringLiteral("import subprocess, sys, time\n"
                                               "child = subprocess.Popen(['sleep', '47.5'])\n"
                                               "open(sys.argv[1] + '/grandchild', 'w').write(str(child.pid))\n"
                                               "time.sleep(47.5)\n");
        QProcess launcher;
        // A descriptor of the launcher's that is not close-on-exec, as a library might leave one.
        launcher.setChildProcessModifier([] { ::open("/dev/null", O_RDONLY); });
        if (!preload.isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), preload);
            // AddressSanitizer's runtime refuses to start behind a preload unless told that this
            // one, which replaces no allocator, may come first.
            QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            if (!sanitizer.isEmpty())
                sanitizer += QLatin1Char(':');
            environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + QStringLiteral("verify_asan_link_order=0"));
            launcher.setProcessEnvironment(environment);
        }
        launcher.start(QStringLiteral(VLMR_BUILD_DIR "/tests/vlmr_tied_command"),
                       {testsupport::testPython(), QStringLiteral("-c"), command, attempt.scratch});
        QVERIFY(launcher.waitForReadyRead(10000));
        const pid_t started = launcher.readAllStandardOutput().trimmed().toInt();
        QTRY_VERIFY(hasContent(attempt.marker("grandchild")));
        const pid_t grandchild = readFile(attempt.marker("grandchild")).trimmed().toInt();

#ifdef __linux__
        // Once settled, the one watchdog holds nothing but its end of the lifeline: no log, no lock,
        // no other end. It closes what it inherited after it starts, so this waits for that state.
        const auto watchdogDescriptors = [&]() -> qsizetype {
            QList<pid_t> watchdogs = childrenOf(launcher.processId());
            watchdogs.removeAll(started);
            if (watchdogs.size() != 1)
                return -watchdogs.size();
            return QDir(QStringLiteral("/proc/%1/fd").arg(watchdogs.first()))
                .entryList(QDir::NoDotAndDotDot | QDir::System)
                .size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(watchdogDescriptors(), qsizetype(1), 5000);
        QCOMPARE(QDir(QStringLiteral("/proc/%1/fd").arg(started)).entryList(QDir::NoDotAndDotDot | QDir::System),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QList<pid_t> watchdogs = childrenOf(launcher.processId());
        watchdogs.removeAll(started);
        const pid_t watchdog = watchdogs.value(0);
#endif

        ::kill(static_cast<pid_t>(launcher.processId()), SIGKILL);
        launcher.waitForFinished();
        QTRY_VERIFY2_WITH_TIMEOUT(processEnded(grandchild), "the command's own child outlived the launcher", 5000);
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(started), 5000);
#ifdef __linux__
        // A watchdog that kept the lifeline's other end would never see the launcher go.
        QTRY_VERIFY2_WITH_TIMEOUT(processEnded(watchdog), "the watchdog outlived the launcher", 5000);
#endif
    }

    void cleanExitAfterCancelIsStillCancelled()
    {
        Attempt attempt;
        const QString command = attempt.script("command", "trap '' TERM\n"
                                                          "echo $$ > \"$1/pid\"\n"
                                                          "while [ ! -e \"$1/go\" ]; do sleep 0.05; done\n"
                                                          "echo finished\n"
                                                          "exit 0\n");
        BackgroundRun run(*attempt.launcher, command, {attempt.scratch}, attempt.marker("pid"));
        QTRY_VERIFY(hasContent(attempt.marker("pid")));

        attempt.launcher->cancelSetup();
        testsupport::writeFile(attempt.marker("go"), {});
        QTRY_VERIFY_WITH_TIMEOUT(run.done(), 10000);
        QCOMPARE(readFile(attempt.log), QByteArray("finished\n"));
        QCOMPARE(run.outcome().error, cancelledText);
    }

    void cancelWorksWhateverTheLauncherDoesWithSigterm()
    {
        Attempt attempt;
        struct sigaction ignore
        {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous
        {};
        QCOMPARE(::sigaction(SIGTERM, &ignore, &previous), 0);
        const auto restore = qScopeGuard([&] { ::sigaction(SIGTERM, &previous, nullptr); });

        // Not a shell: a shell clears its signal mask itself and would hide an inherited one.
        const QString pidFile = attempt.marker("pid");
        const QStringList arguments{QStringLiteral("-c"),
                                    QStringLiteral("import os, sys, time\n"
                                                   "with open(sys.argv[1], 'w') as f: f.write(str(os.getpid()))\n"
                                                   "time.sleep(30)\n"),
                                    pidFile};
        const auto blockTerm = [] {
            sigset_t term;
            sigemptyset(&term);
            sigaddset(&term, SIGTERM);
            ::pthread_sigmask(SIG_BLOCK, &term, nullptr);
        };
        BackgroundRun run(*attempt.launcher, testsupport::testPython(), arguments, pidFile, blockTerm);
        QTRY_VERIFY(hasContent(pidFile));

        attempt.launcher->cancelSetup();
        QTRY_VERIFY_WITH_TIMEOUT(run.done(), 10000);
        QCOMPARE(run.outcome().error, cancelledText);
    }

    void outputAndErrorInterleaveInTheLog()
    {
        Attempt attempt;
        const QString command = attempt.script("command", "echo out1\necho err1 >&2\necho out2\necho err2 >&2\n");
        QCOMPARE(runNow(*attempt.launcher, command).error, std::nullopt);
        QCOMPARE(readFile(attempt.log), QByteArray("out1\nerr1\nout2\nerr2\n"));
    }

    // curl echoes a proxy's URL in some errors; the log gets the line masked, whole or cut short.
    void proxySecretsNeverReachTheLog()
    {
        qputenv("https_proxy", "http://user:se cret@proxy:8080");
        const auto unset = qScopeGuard([] { qunsetenv("https_proxy"); });
        Attempt attempt;
        const QString command =
            attempt.script("command", "echo \"curl: (5) Unsupported proxy syntax in '$https_proxy'\" >&2\n"
                                      "printf 'no line end: se cret'\n");
        QCOMPARE(runNow(*attempt.launcher, command).error, std::nullopt);
        QCOMPARE(readFile(attempt.log),
                 QByteArray("curl: (5) Unsupported proxy syntax in 'http://user:****@proxy:8080'\n"
                            "no line end: ****"));
    }

    // Something the command left running, deaf to the group's SIGTERM, holds its output open.
    void aStragglerDoesNotHoldTheRunUp()
    {
        Attempt attempt;
        const QString command =
            attempt.script("command", "sh -c 'trap \"\" TERM; echo $$ > \"$1/straggler\"; exec sleep 20' sh \"$1\" &\n"
                                      "while [ ! -s \"$1/straggler\" ]; do sleep 0.05; done\n"
                                      "echo done\n");
        QElapsedTimer timer;
        timer.start();
        const Outcome outcome = runNow(*attempt.launcher, command, {attempt.scratch});
        const qint64 elapsed = timer.elapsed();
        ::kill(readFile(attempt.marker("straggler")).trimmed().toInt(), SIGKILL);
        QCOMPARE(outcome.error, std::nullopt);
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        QCOMPARE(readFile(attempt.log), QByteArray("done\n"));
    }

#ifdef __linux__
    // A log that takes nothing must not stall the command once the pipe is full.
    void aFullDiskDoesNotStallTheCommand()
    {
        Attempt attempt;
        attempt.launcher->openAttemptLog(QStringLiteral("/dev/full"));
        const QString command = attempt.script("command", "head -c 4000000 /dev/zero | tr '\\\\0' 'x'\n");
        BackgroundRun run(*attempt.launcher, command, {}, attempt.marker("pid"));
        QTRY_VERIFY_WITH_TIMEOUT(run.done(), 20000);
        QCOMPARE(run.outcome().error, std::nullopt);
    }
#endif

    void commandsInheritTheEnvironmentUnchanged()
    {
        Attempt attempt;
        QCOMPARE(runNow(*attempt.launcher, QStringLiteral("/usr/bin/env"), {QStringLiteral("-0")}).error, std::nullopt);
        QByteArrayList seen = readFile(attempt.log).split('\0');
        QCOMPARE(seen.takeLast(), QByteArray()); // every entry ends in a NUL
        QByteArrayList ours;
        for (char **entry = environ; *entry; ++entry)
            ours.append(QByteArray(*entry));
        std::sort(seen.begin(), seen.end());
        std::sort(ours.begin(), ours.end());
        QCOMPARE(seen, ours);
    }

    void onlyTheStandardStreamsReachTheCommand()
    {
        Attempt attempt;
        // A descriptor someone opened without close-on-exec, as a library might.
        const int stray = ::open("/dev/null", O_RDONLY);
        QVERIFY(stray > STDERR_FILENO);
        const auto closeStray = qScopeGuard([stray] { ::close(stray); });

        // ls holds one descriptor of its own (3) while it lists the folder.
#ifdef __linux__
        QCOMPARE(runNow(*attempt.launcher, QStringLiteral("/usr/bin/ls"), {QStringLiteral("/proc/self/fd")}).error,
                 std::nullopt);
#else
        QCOMPARE(runNow(*attempt.launcher, QStringLiteral("/bin/ls"), {QStringLiteral("/dev/fd")}).error, std::nullopt);
#endif
        QCOMPARE(readFile(attempt.log).split('\n'), QByteArrayList({"0", "1", "2", "3", ""}));
    }
};

QTEST_MAIN(RunnerTest)
#include "tst_runner.moc"
