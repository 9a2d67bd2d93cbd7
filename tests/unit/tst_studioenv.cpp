#include "setup/proxychoice.h"
#include "studio/studioenv.h"

#include <QJsonDocument>
#include <QtTest>
#include <stdexcept>

using studio::StudioPaths;

namespace {

QJsonObject receiptFrom(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

const StudioPaths paths{QStringLiteral("/Apps/Vellmora.app/Contents/Resources/app"),
                        QStringLiteral("/home/u/.local/share/Vellmora/runtime/runtime.json"),
                        QStringLiteral("/Apps/Vellmora.app/Contents/MacOS/Vellmora")};

QProcessEnvironment inheritedFrom(const QStringList &entries)
{
    QProcessEnvironment environment;
    for (const QString &entry : entries) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    return environment;
}

} // namespace

class TestStudioEnv : public QObject
{
    Q_OBJECT

private slots:
    void directoryPart_data();
    void directoryPart();
    void searchPath_data();
    void searchPath();
    void environment_data();
    void environment();
    void unknownLauncherRemovesInheritedValue();
    void setupCommandProxy_data();
    void setupCommandProxy();
    void noProxyEntry_data();
    void noProxyEntry();
    void proxySecretsAreMasked_data();
    void proxySecretsAreMasked();
};

void TestStudioEnv::directoryPart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file in folder") << QStringLiteral("/opt/ff/bin/ffmpeg") << QStringLiteral("/opt/ff/bin");
    QTest::newRow("folder with spaces") << QStringLiteral("/Users/a b/Application Support/ffmpeg")
                                        << QStringLiteral("/Users/a b/Application Support");
    QTest::newRow("file at root") << QStringLiteral("/ffmpeg") << QStringLiteral("/");
    QTest::newRow("trailing slash") << QStringLiteral("/opt/ff/bin/") << QStringLiteral("/opt/ff");
    QTest::newRow("bare name") << QStringLiteral("ffmpeg") << QString();
}

void TestStudioEnv::directoryPart()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(studio::directoryPart(path), expected);
}

void TestStudioEnv::searchPath_data()
{
    QTest::addColumn<QJsonObject>("receipt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("neither optional key") << receiptFrom(R"({"main_python": "/rt/main/bin/python3"})")
                                          << QStringLiteral("/usr/bin:/rt/main/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    QTest::newRow("ffmpeg only") << receiptFrom(
        R"({"main_python": "/rt/main/bin/python3", "ffmpeg_path": "/rt/ffmpeg/bin/ffmpeg"})")
                                 << QStringLiteral("/rt/ffmpeg/bin:/rt/main/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    QTest::newRow("main_bin wins over main_python")
        << receiptFrom(R"({"main_python": "/rt/main/bin/python3", "main_bin": "/elsewhere/bin"})")
        << QStringLiteral("/usr/bin:/elsewhere/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    QTest::newRow("main_bin taken verbatim")
        << receiptFrom(R"({"main_python": "/rt/python3", "main_bin": "/odd/bin/", "ffmpeg_path": "/f/ffmpeg"})")
        << QStringLiteral("/f:/odd/bin/:/usr/bin:/bin:/usr/sbin:/sbin");
    QTest::newRow("non-string optional keys count as absent")
        << receiptFrom(R"({"main_python": "/rt/main/bin/python3", "ffmpeg_path": 7, "main_bin": ["/x"]})")
        << QStringLiteral("/usr/bin:/rt/main/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    QTest::newRow("null optional keys count as absent")
        << receiptFrom(R"({"main_python": "/rt/main/bin/python3", "ffmpeg_path": null, "main_bin": null})")
        << QStringLiteral("/usr/bin:/rt/main/bin:/usr/bin:/bin:/usr/sbin:/sbin");
}

void TestStudioEnv::searchPath()
{
    QFETCH(QJsonObject, receipt);
    QFETCH(QString, expected);
    const QString path = studio::searchPath(receipt);
    QCOMPARE(path, expected);
    QVERIFY(path.endsWith(QLatin1String(":/sbin")));
}

void TestStudioEnv::environment_data()
{
    QTest::addColumn<QJsonObject>("receipt");
    QTest::addColumn<QStringList>("inherited");
    QTest::addColumn<QString>("ffmpeg"); // empty: must be absent
    QTest::addColumn<QString>("path");

    const QJsonObject plain = receiptFrom(R"({"main_python": "/rt/main/bin/python3", "extra": "kept out"})");
    const QJsonObject full = receiptFrom(R"({"main_python": "/rt/main/bin/python3",
        "ffmpeg_path": "/rt/ffmpeg/bin/ffmpeg", "main_bin": "/rt/main/scripts"})");
    const QString plainPath = QStringLiteral("/usr/bin:/rt/main/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    const QString fullPath = QStringLiteral("/rt/ffmpeg/bin:/rt/main/scripts:/usr/bin:/bin:/usr/sbin:/sbin");

    QTest::newRow("clean environment") << plain << QStringList{QStringLiteral("HOME=/home/u")} << QString()
                                       << plainPath;
    QTest::newRow("python settings of the user are dropped")
        << plain
        << QStringList{QStringLiteral("PYTHONHOME=/usr/local"), QStringLiteral("PYTHONPATH=/mine:/other"),
                       QStringLiteral("PYTHONNOUSERSITE=0"), QStringLiteral("HOME=/home/u")}
        << QString() << plainPath;
    QTest::newRow("inherited ffmpeg removed when the receipt names none")
        << plain << QStringList{QStringLiteral("VLMR_FFMPEG_PATH=/usr/local/bin/ffmpeg")} << QString() << plainPath;
    QTest::newRow("inherited ffmpeg replaced by the receipt's")
        << full << QStringList{QStringLiteral("VLMR_FFMPEG_PATH=/usr/local/bin/ffmpeg")}
        << QStringLiteral("/rt/ffmpeg/bin/ffmpeg") << fullPath;
    QTest::newRow("inherited search path discarded")
        << full
        << QStringList{QStringLiteral("PATH=/home/u/bin:/usr/local/bin:/usr/bin"),
                       QStringLiteral("VLMR_RUNTIME_JSON=/stale/runtime.json")}
        << QStringLiteral("/rt/ffmpeg/bin/ffmpeg") << fullPath;
}

void TestStudioEnv::environment()
{
    QFETCH(QJsonObject, receipt);
    QFETCH(QStringList, inherited);
    QFETCH(QString, ffmpeg);
    QFETCH(QString, path);

    const QProcessEnvironment inheritedEnvironment = inheritedFrom(inherited);
    const QProcessEnvironment result = studio::studioEnvironment(receipt, inheritedEnvironment, paths);

    QVERIFY(!result.contains(QStringLiteral("PYTHONHOME")));
    QCOMPARE(result.value(QStringLiteral("PYTHONPATH")), paths.appFolder);
    QCOMPARE(result.value(QStringLiteral("PYTHONNOUSERSITE")), QStringLiteral("1"));
    QCOMPARE(result.value(QStringLiteral("VLMR_RUNTIME_JSON")), paths.receiptPath);
    QCOMPARE(result.value(QStringLiteral("VLMR_LAUNCHER")), paths.launcherExecutable);
    QCOMPARE(result.contains(QStringLiteral("VLMR_FFMPEG_PATH")), !ffmpeg.isEmpty());
    QCOMPARE(result.value(QStringLiteral("VLMR_FFMPEG_PATH")), ffmpeg);
    QCOMPARE(result.value(QStringLiteral("PATH")), path);

    // Everything else passes through untouched, and nothing is invented.
    const QStringList changed{QStringLiteral("PYTHONHOME"),
                              QStringLiteral("PYTHONPATH"),
                              QStringLiteral("PYTHONNOUSERSITE"),
                              QStringLiteral("VLMR_RUNTIME_JSON"),
                              QStringLiteral("VLMR_FFMPEG_PATH"),
                              QStringLiteral("VLMR_LAUNCHER"),
                              QStringLiteral("PATH")};
    for (const QString &key : inheritedEnvironment.keys()) {
        if (!changed.contains(key))
            QCOMPARE(result.value(key), inheritedEnvironment.value(key));
    }
    for (const QString &key : result.keys())
        QVERIFY2(changed.contains(key) || inheritedEnvironment.contains(key), qPrintable(key));
}

void TestStudioEnv::unknownLauncherRemovesInheritedValue()
{
    StudioPaths unknown = paths;
    unknown.launcherExecutable.clear();
    QProcessEnvironment inherited;
    inherited.insert(QStringLiteral("VLMR_LAUNCHER"), QStringLiteral("/some/other/launcher"));
    const QProcessEnvironment result =
        studio::studioEnvironment(receiptFrom(R"({"main_python": "/p/python3"})"), inherited, unknown);
    QVERIFY(!result.contains(QStringLiteral("VLMR_LAUNCHER")));
}

// The setup commands' proxy: which one wins, what the commands get, and what the log shows.
void TestStudioEnv::setupCommandProxy_data()
{
    QTest::addColumn<QStringList>("inherited");
    QTest::addColumn<QList<QNetworkProxy>>("system");
    QTest::addColumn<QString>("httpsProxy"); // what the commands read
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("logLine");
    const QNetworkProxy http(QNetworkProxy::HttpProxy, QStringLiteral("proxy.corp"), 3128, QStringLiteral("me"),
                             QStringLiteral("p@ss w:rd"));
    const QNetworkProxy caching(QNetworkProxy::HttpCachingProxy, QStringLiteral("cache"), 80);
    const QString exceptions = QStringLiteral(".local,169.254.0.0/16,10.0.0.0/8");

    QTest::newRow("the environment's ALL_PROXY, even without a scheme, wins; the system is not asked")
        << QStringList{QStringLiteral("https_proxy="), QStringLiteral("ALL_PROXY=u:secret@env:1080")} << QList{http}
        << QString() << QString()
        << QStringLiteral("Proxy for files.example: http://env:1080 (from the environment)\n");
    QTest::newRow("an empty variable leaves it to the system; credentials encoded, macOS exceptions translated")
        << QStringList{QStringLiteral("https_proxy="), QStringLiteral("NO_PROXY=intranet")} << QList{http}
        << QStringLiteral("http://me:p%40ss%20w:rd@proxy.corp:3128") << QStringLiteral("intranet,") + exceptions
        << QStringLiteral("Proxy for files.example: http://proxy.corp:3128 (from the system settings)\n");
    QTest::newRow("a direct connection first means none")
        << QStringList() << QList{QNetworkProxy(QNetworkProxy::NoProxy), http} << QString() << QString()
        << QStringLiteral("Proxy for files.example: none\n");
    QTest::newRow("SOCKS after a proxy that cannot tunnel")
        << QStringList() << QList{caching, QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks"), 1080)}
        << QStringLiteral("socks5h://socks:1080") << exceptions
        << QStringLiteral("Proxy for files.example: socks5h://socks:1080 (from the system settings)\n");
}

void TestStudioEnv::setupCommandProxy()
{
    QFETCH(QStringList, inherited);
    QFETCH(QList<QNetworkProxy>, system);
    const QProcessEnvironment before = inheritedFrom(inherited);
    bool asked = false;
    const auto proxies = [&] {
        asked = true;
        return system;
    };
    const auto exceptions = [] {
        return QStringList{QStringLiteral("*.local"), QStringLiteral("169.254/16"), QStringLiteral(" 10.*")};
    };
    const proxy::Choice choice = proxy::choose(before, {proxies, exceptions});
    const QProcessEnvironment after = proxy::commandEnvironment(before, choice);

    QCOMPARE(asked, choice.source != proxy::Source::environment);
    QTEST(after.value(QStringLiteral("https_proxy")), "httpsProxy");
    QTEST(after.value(QStringLiteral("no_proxy")), "noProxy");
    QTEST(proxy::logLine(choice, QStringLiteral("files.example")), "logLine");
    for (const QString &key : before.keys())
        QVERIFY(key == QLatin1String("https_proxy") || after.value(key) == before.value(key));
    // The bootstrap asks for each host's proxy only when the environment names none.
    const QProcessEnvironment bootstrap = proxy::bootstrapEnvironment(before, QStringLiteral("/Apps/Vellmora"));
    QCOMPARE(bootstrap.contains(proxy::helperVariable), choice.source != proxy::Source::environment);
}

// The system's exceptions in the forms GNOME and macOS write them, as curl's no_proxy takes them.
void TestStudioEnv::noProxyEntry_data()
{
    QTest::addColumn<QString>("exception");
    QTest::addColumn<QString>("entry"); // empty: left out
    const auto row = [](const char *exception, const char *entry) {
        QTest::newRow(exception) << QString::fromLatin1(exception) << QString::fromLatin1(entry);
    };
    row("*.local", ".local");
    row(" *.corp.example ", ".corp.example");
    row("169.254/16", "169.254.0.0/16");
    row("10.*", "10.0.0.0/8");
    row("192.168.*.*", "192.168.0.0/16");
    row("172.16.0.0/12", "172.16.0.0/12");
    row("127.0.0.1", "127.0.0.1");
    row("[::1]", "::1");
    row("fe80::/10", "fe80::/10");
    row("localhost", "localhost");
    row("*", "*");
    row("build*.corp", "");
    row("1.2.3.4.*", "");
}

void TestStudioEnv::noProxyEntry()
{
    QFETCH(QString, exception);
    QTEST(proxy::noProxyEntry(exception), "entry");
}

// What a command may print about a proxy, and what the log holds instead.
void TestStudioEnv::proxySecretsAreMasked_data()
{
    QTest::addColumn<QString>("inherited"); // https_proxy
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QString>("shown"); // the proxy as the log names it

    QTest::newRow("curl echoes a password with a space")
        << QStringLiteral("http://user:se cret@proxy:8080")
        << QByteArray("curl: (5) Unsupported proxy syntax in 'http://user:se cret@proxy:8080'\n")
        << QByteArray("curl: (5) Unsupported proxy syntax in 'http://user:****@proxy:8080'\n")
        << QStringLiteral("http://proxy:8080");
    QTest::newRow("no user name") << QStringLiteral("http://:token@proxy:3128")
                                  << QByteArray("proxy http://:token@proxy:3128 refused\n")
                                  << QByteArray("proxy http://:****@proxy:3128 refused\n")
                                  << QStringLiteral("http://proxy:3128");
    QTest::newRow("unencoded / ? # in the password")
        << QStringLiteral("u:a/b?c#d@proxy:1") << QByteArray("in 'u:a/b?c#d@proxy:1'\n")
        << QByteArray("in 'u:****@proxy:1'\n") << QStringLiteral("http://proxy:1");
    QTest::newRow("an encoded password, echoed decoded and as Qt encodes it")
        << QStringLiteral("http://u:p%40ss%3Aw@proxy") << QByteArray("p@ss:w p%40ss:w p%40ss%3Aw\r")
        << QByteArray("**** **** ****\r") << QStringLiteral("http://proxy");
    QTest::newRow("a token as the user name")
        << QStringLiteral("https://tok3n@proxy:443") << QByteArray("Using tok3n\n") << QByteArray("Using ****\n")
        << QStringLiteral("https://proxy:443");
    QTest::newRow("the header curl's verbose mode prints")
        << QStringLiteral("http://u:secret@proxy:1") << QByteArray("> proxy-authorization: Basic AbC=\r\n")
        << QByteArray("> proxy-authorization: ****\r\n") << QStringLiteral("http://proxy:1");
    QTest::newRow("credentials of a proxy the launcher did not choose")
        << QString() << QByteArray("via http://a:b%20c@h:1 and x:y@h:2\n")
        << QByteArray("via http://a:****@h:1 and x:****@h:2\n") << QStringLiteral("http://");
    QTest::newRow("ordinary output stays as it is")
        << QStringLiteral("http://u:secret@proxy:1") << QByteArray("pip @ file:///w/x.whl git@host:repo \xff\n")
        << QByteArray("pip @ file:///w/x.whl git@host:repo \xff\n") << QStringLiteral("http://proxy:1");
}

void TestStudioEnv::proxySecretsAreMasked()
{
    QFETCH(QString, inherited);
    QFETCH(QByteArray, line);
    const QStringList secrets = proxy::environmentSecrets(inheritedFrom({QStringLiteral("https_proxy=") + inherited}));
    QTEST(proxy::maskSecrets(line, secrets), "logged");
    QTEST(proxy::displayName(inherited), "shown");
}

QTEST_GUILESS_MAIN(TestStudioEnv)
#include "tst_studioenv.moc"
