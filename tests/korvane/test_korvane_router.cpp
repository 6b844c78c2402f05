// korvane behind a real home router: network namespaces that the test builds itself, a "router"
// running Debian's miniupnpd (UPnP IGD and NAT-PMP) with NAT between its LAN and WAN sides, the
// window on the LAN side ("home"), and a player on the WAN side ("net") who dials the router's
// WAN address. The WAN pair has an address from a public range (miniupnpd refuses to map behind
// a private one); it exists only between the test's own namespaces, which have no route out.
//
// Needs root (namespaces, nftables) and the packages miniupnpd-nftables and nftables; it says so
// and skips when it cannot run.
#include "Forms.h"
#include "main.h"
#include "PortMapping.h"
#include "Protocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString RouterWan = QStringLiteral("11.22.33.1");
const QString HomeAddress = QStringLiteral("192.168.77.2");

QString Namespace(const char* role) {
    return QStringLiteral("xq%1-%2").arg(::getpid()).arg(QLatin1String(role));
}

// Runs a command to its end; its output, or a null string when it failed.
QString Run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()) + QStringLiteral(" ");
}

QString InRouter(const QStringList& command) {
    return Run(QStringLiteral("ip"),
               QStringList{QStringLiteral("netns"), QStringLiteral("exec"), Namespace("router")} +
                   command);
}

bool Enter(const QString& ns) {
    const int fd = ::open(qPrintable(QStringLiteral("/run/netns/") + ns), O_RDONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// The player on the internet: `--peer` dials the router's WAN address, names itself, plays the
// red cannon from (1,2) to (4,2) and stays until the window hangs up. Exit code 0 when it got in.
int RunPeer() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(GamePort);
    inet_pton(AF_INET, qPrintable(RouterWan), &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return 1;
    const std::string out = BuildPlayerName("Far") + BuildMove(1, 2, 4, 2);
    if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
        return 2;
    char buf[512];
    while (::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    return 0;
}

// Another computer of the home network: `--other` is korvane as the server there, holding the
// game port on the router until its input closes.
int RunOther(int argc, char** argv) {
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Korvane"));
    TForm1 form;
    form.PortMapping1->OnReport = [](const QString& line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    QSocketNotifier stdinClosed(0, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(0, &c, 1) <= 0)
            app.quit();
    });
    return app.exec();
}

} // namespace

class TestKorvaneRouter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void mappedThroughTheRouter_data();
    void mappedThroughTheRouter();
    void noRouterAnswers();
    void portHeldByAnotherComputer();

private:
    void StartRouter(bool upnp, bool natpmp);
    void StopRouter();
    bool Mapped();
    QStringList Log() const;
    bool WaitForLog(const QString& line, int ms = 15000);
    void PlayFromTheInternet();

    QTemporaryDir FDir;
    std::unique_ptr<QProcess> FRouter;
    std::unique_ptr<TForm1> FForm;
};

void TestKorvaneRouter::initTestCase() {
    if (::geteuid() != 0)
        QSKIP("needs root: it builds network namespaces and runs miniupnpd in one");
    for (const char* tool : {"miniupnpd", "nft", "ip"})
        if (QStandardPaths::findExecutable(QLatin1String(tool),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs %1 (Debian: miniupnpd-nftables, nftables, "
                                            "iproute2)")
                                 .arg(QLatin1String(tool))));
    const QString r = Namespace("router"), h = Namespace("home"), n = Namespace("net"),
                  o = Namespace("other");
    const QString setup = QStringLiteral(R"(set -e
for n in %1 %2 %3 %4; do ip netns add $n; ip -n $n link set lo up; done
ip link add lan0 netns %1 type veth peer name eth0 netns %2
ip link add lan1 netns %1 type veth peer name eth0 netns %4
ip link add wan0 netns %1 type veth peer name eth0 netns %3
ip -n %1 link add br0 type bridge
ip -n %1 link set lan0 master br0
ip -n %1 link set lan1 master br0
ip -n %1 addr add 192.168.77.1/24 dev br0
ip -n %1 addr add 11.22.33.1/24 dev wan0
ip -n %2 addr add 192.168.77.2/24 dev eth0
ip -n %4 addr add 192.168.77.3/24 dev eth0
ip -n %3 addr add 11.22.33.2/24 dev eth0
for l in br0 lan0 lan1 wan0; do ip -n %1 link set $l up; done
for n in %2 %3 %4; do ip -n $n link set eth0 up; done
ip -n %2 route add default via 192.168.77.1
ip -n %4 route add default via 192.168.77.1
ip netns exec %1 sysctl -qw net.ipv4.ip_forward=1
ip netns exec %1 nft -f - <<NFT
table inet xqtest {
    chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
    chain miniupnpd { }
    chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
    chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
    chain prerouting_miniupnpd { }
    chain postrouting_miniupnpd { }
}
NFT
)")
                              .arg(r, h, n, o);
    if (Run(QStringLiteral("sh"), {QStringLiteral("-c"), setup}).isNull())
        QSKIP("could not build the test's network namespaces (a container without CAP_NET_ADMIN?)");
    // From here on this process, and every thread it starts, is the home computer.
    QVERIFY(Enter(h));
    QVERIFY(FDir.isValid());
    TPortMapping::SetAllowed(true);
}

void TestKorvaneRouter::cleanupTestCase() {
    StopRouter();
    for (const char* role : {"router", "home", "net", "other"})
        QProcess::execute(QStringLiteral("ip"),
                          {QStringLiteral("netns"), QStringLiteral("del"), Namespace(role)});
}

void TestKorvaneRouter::cleanup() {
    FForm.reset();
    StopRouter();
}

void TestKorvaneRouter::StartRouter(bool upnp, bool natpmp) {
    const QString conf = FDir.filePath(QStringLiteral("miniupnpd.conf"));
    QFile f(conf);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("ext_ifname=wan0\nlistening_ip=br0\nenable_upnp=%1\nenable_natpmp=%2\n"
                           "secure_mode=yes\nupnp_table_name=xqtest\nupnp_nat_table_name=xqtest\n"
                           "upnp_forward_chain=miniupnpd\nupnp_nat_chain=prerouting_miniupnpd\n"
                           "upnp_nat_postrouting_chain=postrouting_miniupnpd\n"
                           "uuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
                           "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                           "deny 0-65535 0.0.0.0/0 0-65535\n")
                .arg(QLatin1String(upnp ? "yes" : "no"), QLatin1String(natpmp ? "yes" : "no"))
                .toLatin1());
    f.close();
    FRouter = std::make_unique<QProcess>();
    FRouter->setProcessChannelMode(QProcess::MergedChannels);
    FRouter->start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), Namespace("router"),
                    QStringLiteral("miniupnpd"), QStringLiteral("-d"), QStringLiteral("-f"), conf,
                    QStringLiteral("-P"), FDir.filePath(QStringLiteral("miniupnpd.pid"))});
    QVERIFY(FRouter->waitForStarted());
    // Ready once it says where it listens.
    QElapsedTimer t;
    t.start();
    const QByteArray ready = natpmp ? "Listening for NAT-PMP" : "HTTP listening";
    QByteArray said;
    while (!said.contains(ready) && t.elapsed() < 10000) {
        FRouter->waitForReadyRead(100);
        said += FRouter->readAll();
    }
    QVERIFY2(said.contains(ready), said.constData());
}

void TestKorvaneRouter::StopRouter() {
    if (!FRouter)
        return;
    FRouter->terminate();
    FRouter->waitForFinished(5000);
    FRouter.reset();
    // What the router had forwarded goes with it.
    InRouter({QStringLiteral("nft"), QStringLiteral("flush"), QStringLiteral("chain"),
              QStringLiteral("inet"), QStringLiteral("xqtest"),
              QStringLiteral("prerouting_miniupnpd")});
    InRouter({QStringLiteral("nft"), QStringLiteral("flush"), QStringLiteral("chain"),
              QStringLiteral("inet"), QStringLiteral("xqtest"), QStringLiteral("miniupnpd")});
}

// Whether the router forwards its WAN port 2200 to the home computer.
bool TestKorvaneRouter::Mapped() {
    const QString rules = InRouter(
        {QStringLiteral("nft"), QStringLiteral("list"), QStringLiteral("chain"),
         QStringLiteral("inet"), QStringLiteral("xqtest"), QStringLiteral("prerouting_miniupnpd")});
    return rules.contains(QStringLiteral("dport 2200 dnat ip to %1:2200").arg(HomeAddress));
}

QStringList TestKorvaneRouter::Log() const {
    return FForm->Memo1->toPlainText().split(QLatin1Char('\n'));
}

bool TestKorvaneRouter::WaitForLog(const QString& line, int ms) {
    return QTest::qWaitFor([&] { return Log().contains(line); }, ms);
}

void TestKorvaneRouter::PlayFromTheInternet() {
    QProcess peer;
    peer.start(QStringLiteral("ip"),
               {QStringLiteral("netns"), QStringLiteral("exec"), Namespace("net"),
                QCoreApplication::applicationFilePath(), QStringLiteral("--peer")});
    QVERIFY(peer.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&] { return FForm->Xiangqi1->CurrentMove() == 1; }, 10000),
             qPrintable(Log().join(QLatin1Char('|'))));
    const PPieceInfo moved = FForm->Xiangqi1->PieceAt(4, 2);
    QVERIFY(moved && moved->Kind == ptCannon && moved->Color == pcRed);
    QVERIFY(Log().contains(QStringLiteral("Connected with 11.22.33.2")));
    FForm->bDisconnectClick();
    QVERIFY(peer.waitForFinished(5000));
    QCOMPARE(peer.exitCode(), 0);
}

void TestKorvaneRouter::mappedThroughTheRouter_data() {
    QTest::addColumn<bool>("upnp");
    QTest::newRow("UPnP IGD") << true;
    QTest::newRow("NAT-PMP, no IGD") << false;
}

// The server asks the router, a player on the internet gets through, and the mapping goes
// when the server role ends and again when the program ends.
void TestKorvaneRouter::mappedThroughTheRouter() {
    QFETCH(bool, upnp);
    StartRouter(upnp, !upnp);
    QElapsedTimer clock;
    clock.start();
    FForm = std::make_unique<TForm1>();
    FForm->Green1Click(); // the caller plays red, and red moves first
    QVERIFY2(WaitForLog(QStringLiteral("Other players can reach you at ") + RouterWan),
             qPrintable(Log().join(QLatin1Char('|'))));
    qInfo("mapped %lld ms after the window was made", static_cast<long long>(clock.elapsed()));
    QVERIFY(Mapped());
    PlayFromTheInternet();

    FForm->miClientClick();
    QVERIFY(QTest::qWaitFor([&] { return !Mapped(); }, 5000));
    FForm->miServerClick();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return Log().count(QStringLiteral("Other players can reach you at ") + RouterWan) == 2;
        },
        15000));
    QVERIFY(Mapped());

    FForm.reset(); // the program's end
    QVERIFY(!Mapped());
}

// Without a router the window comes up as ever; one line says what to do.
void TestKorvaneRouter::noRouterAnswers() {
    QElapsedTimer clock;
    clock.start();
    FForm = std::make_unique<TForm1>();
    FForm->show();
    const qint64 shown = clock.elapsed();
    const QString line = QStringLiteral("No router answered: for players outside your network, "
                                        "forward port 2200 to this computer by hand");
    QVERIFY(!Log().contains(line)); // the search goes on behind the window
    QVERIFY2(WaitForLog(line), qPrintable(Log().join(QLatin1Char('|'))));
    qInfo("window shown after %lld ms, the line came after %lld ms", static_cast<long long>(shown),
          static_cast<long long>(clock.elapsed()));
    QCOMPARE(Log().count(line), 1);
    clock.restart();
    FForm.reset();
    qInfo("closed in %lld ms", static_cast<long long>(clock.elapsed()));
}

// Another computer at home already has the port on the router.
void TestKorvaneRouter::portHeldByAnotherComputer() {
    StartRouter(true, false);
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("ip"),
                {QStringLiteral("netns"), QStringLiteral("exec"), Namespace("other"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--other")});
    QVERIFY(other.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return other.canReadLine(); }, 15000));
    QCOMPARE(QString::fromLocal8Bit(other.readLine()).trimmed(),
             QStringLiteral("Other players can reach you at ") + RouterWan);

    FForm = std::make_unique<TForm1>();
    QVERIFY2(WaitForLog(QStringLiteral("The router refused to forward port 2200: another computer "
                                       "uses it")),
             qPrintable(Log().join(QLatin1Char('|'))));
    other.closeWriteChannel();
    QVERIFY(other.waitForFinished(5000));
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--peer") == 0)
        return RunPeer();
    if (argc == 2 && std::strcmp(argv[1], "--other") == 0)
        return RunOther(argc, argv);
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Korvane"));
    TestKorvaneRouter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_korvane_router.moc"
