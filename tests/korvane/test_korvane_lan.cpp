// What the server's log tells a player to give a friend on the same network: the choice of this
// computer's addresses and its one line, and the line of a real window on a network of the
// test's own (a veth pair in the test's namespace).
#include "KorvaneTestSupport.h"
#include "LanAddresses.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>

using namespace kortest;

namespace {

TInterfaceAddress Up(const char* ip, bool temporary = false) {
    return {QHostAddress(QString::fromLatin1(ip)), true, false, temporary};
}

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QLatin1String(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

bool Ip(const QString& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(Tool("ip"), args.split(QLatin1Char(' ')));
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

using TFound = QList<TInterfaceAddress>;
Q_DECLARE_METATYPE(TFound)

class TestKorvaneLan : public TWindowTest {
    Q_OBJECT

private slots:
    void init() { StartBoxes(); }
    void cleanup() { EndBoxes(); }

    void addressesNamed_data();
    void addressesNamed();
    void lineOfNone();
    void serverLogNamesItsAddress();
};

void TestKorvaneLan::addressesNamed_data() {
    QTest::addColumn<TFound>("found");
    QTest::addColumn<QString>("line");
    const QString none =
        QStringLiteral("This computer has no network address that other players could reach");
    const QString to = QStringLiteral("Players on your network connect to ");
    QTest::newRow("one home address") << TFound{Up("127.0.0.1"), Up("192.168.1.20")}
                                      << to + QStringLiteral("192.168.1.20");
    QTest::newRow("loopback only") << TFound{Up("127.0.0.1"), Up("::1")} << none;
    QTest::newRow("loopback interface, whatever its address")
        << TFound{{QHostAddress(QStringLiteral("10.0.0.1")), true, true, false}} << none;
    QTest::newRow("link-local alone")
        << TFound{Up("169.254.7.9"), Up("fe80::1c2b:3cff:fe4d:5e6f")} << none;
    QTest::newRow("interface down") << TFound{{QHostAddress(QStringLiteral("192.168.1.20")), false,
                                               false, false}}
                                    << none;
    QTest::newRow("IPv4 before IPv6, each family in the interfaces' order")
        << TFound{Up("fd00::5"), Up("10.1.2.3"), Up("fe80::5"), Up("2001:db8::7"),
                  Up("192.168.1.20")}
        << to + QStringLiteral("10.1.2.3 or 192.168.1.20 or fd00::5 or 2001:db8::7");
    QTest::newRow("a temporary IPv6 address is left out")
        << TFound{Up("2001:db8::7"), Up("2001:db8::9d3a:1", true)}
        << to + QStringLiteral("2001:db8::7");
    QTest::newRow("an address on two interfaces, once")
        << TFound{Up("192.168.1.20"), Up("192.168.1.20")} << to + QStringLiteral("192.168.1.20");
    QTest::newRow("nothing at all") << TFound{} << none;
}

void TestKorvaneLan::addressesNamed() {
    QFETCH(TFound, found);
    QFETCH(QString, line);
    QCOMPARE(LanAddressLine(ReachableAddresses(found)), line);
}

// Only loopback, as in the test's own network: the line says so rather than name nothing.
void TestKorvaneLan::lineOfNone() {
    if (QNetworkInterface::allInterfaces().size() != 1)
        QSKIP("needs a network namespace of its own");
    QCOMPARE(LanAddressLine(),
             QStringLiteral("This computer has no network address that other players could reach"));
}

// A real server window on a network with one address of each family: its log names both, after
// the window's own start, and neither the loopback nor the link-local addresses of that network.
void TestKorvaneLan::serverLogNamesItsAddress() {
    if (QNetworkInterface::allInterfaces().size() != 1)
        QSKIP("needs a network namespace of its own, which this system does not give");
    if (Tool("ip").isEmpty())
        QSKIP("needs the ip tool (Debian: iproute2)");
    QVERIFY(Ip(QStringLiteral("link add xq0 type veth peer name xq1")));
    QVERIFY(Ip(QStringLiteral("addr add 192.0.2.10/24 dev xq0")));
    QVERIFY(Ip(QStringLiteral("-6 addr add 2001:db8::10/64 dev xq0 nodad")));
    QVERIFY(Ip(QStringLiteral("link set xq0 up")));
    QVERIFY(Ip(QStringLiteral("link set xq1 up")));
    const QString line =
        QStringLiteral("Players on your network connect to 192.0.2.10 or 2001:db8::10");
    // The pair has its link, and its link-local addresses, a moment after it is up.
    QTRY_COMPARE(LanAddressLine(), line);
    std::unique_ptr<TForm1> f;
    CHECKED(ShowServerWindow(f));
    QCOMPARE(LogLines(*f).value(0), line);
    QVERIFY(Ip(QStringLiteral("link del xq0")));
}

KORVANE_TEST_MAIN(TestKorvaneLan)

#include "test_korvane_lan.moc"
