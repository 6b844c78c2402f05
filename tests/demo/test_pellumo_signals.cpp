// pellumo run as a real program and ended as a desktop session, a terminal or a shutdown ends it;
// the same handling under a modal box.
#include "QuitOnSignals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <signal.h>

namespace {

// Whether the process has its own handlers for SIGHUP, SIGINT and SIGTERM in place yet.
bool Handles(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigCgt:")) {
            const qulonglong caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
            const qulonglong wanted =
                (1ull << (SIGHUP - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1));
            return (caught & wanted) == wanted;
        }
    return false;
}

} // namespace

class TestPellumoSignals : public QObject {
    Q_OBJECT

private slots:
    void endsCleanly_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    // The event loop ends and main() returns, as after Exit: no death by the signal.
    void endsCleanly() {
        QFETCH(int, signal);
        QProcess pellumo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        pellumo.setProcessEnvironment(env);
        pellumo.start(QStringLiteral(PELLUMO_PROGRAM), {});
        QVERIFY(pellumo.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return Handles(pellumo.processId()); }, 10000));
        QTest::qWait(300); // well into its event loop
        QCOMPARE(::kill(pid_t(pellumo.processId()), signal), 0);
        QVERIFY(pellumo.waitForFinished(5000));
        QCOMPARE(pellumo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pellumo.exitCode(), 0);
    }

    // A box waiting for its answer does not hold the end up: its loop ends too, and so the
    // program's own loop after it.
    void endsUnderAModalBox() {
        TQuitOnSignals quitOnSignals;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pellumo"),
                        QStringLiteral("Accept new game ?"), QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(200, [] { ::raise(SIGTERM); });
        bool timedOut = false;
        QTimer::singleShot(10000, &box, [&] {
            timedOut = true;
            box.done(0);
        });
        QElapsedTimer clock;
        clock.start();
        box.exec();
        QVERIFY(!timedOut);
        qInfo("the box's loop ended %lld ms after it opened",
              static_cast<long long>(clock.elapsed()));
    }
};

QTEST_MAIN(TestPellumoSignals)
#include "test_pellumo_signals.moc"
