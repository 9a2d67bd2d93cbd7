#include "setup/proxychoice.h"
#include "studio/studioenv.h"

#include <QJsonDocument>
#include <QTest>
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
    void environmentProxyWinsOverTheSystems();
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

// The journey goes behind the system's proxy; a proxy in the environment wins without asking it,
// and the bootstrap is then not told to ask either.
void TestStudioEnv::environmentProxyWinsOverTheSystems()
{
    const QProcessEnvironment inherited =
        inheritedFrom({QStringLiteral("https_proxy="), QStringLiteral("ALL_PROXY=u:secret@env:1080")});
    const auto asked = []() -> QList<QNetworkProxy> { throw std::logic_error("the system was asked"); };
    const proxy::Choice choice = proxy::choose(inherited, {asked, [] { return QStringList(); }});
    QCOMPARE(proxy::commandEnvironment(inherited, choice).toStringList(), inherited.toStringList());
    QCOMPARE(proxy::logLine(choice, QStringLiteral("h")),
             QStringLiteral("Proxy for h: http://env:1080 (from the environment)\n"));
    QVERIFY(!proxy::bootstrapEnvironment(inherited, QStringLiteral("/Vellmora")).contains(proxy::helperVariable));
}

// The system's exceptions in the forms GNOME and macOS write them, as curl's no_proxy takes them.
void TestStudioEnv::noProxyEntry_data()
{
    QTest::addColumn<QString>("exception");
    QTest::addColumn<QString>("entry"); // empty: left out
    for (const char *row :
         {"*.local|.local", " *.corp.example |.corp.example", "169.254/16|169.254.0.0/16", "10.*|10.0.0.0/8",
          "192.168.*.*|192.168.0.0/16", "172.16.0.0/12|172.16.0.0/12", "127.0.0.1|127.0.0.1", "[::1]|::1",
          "localhost|localhost", "*|*", "build*.corp|", "1.2.3.4.*|"}) {
        const QStringList pair = QString::fromLatin1(row).split(QLatin1Char('|'));
        QTest::newRow(row) << pair[0] << pair[1];
    }
}

void TestStudioEnv::noProxyEntry()
{
    QFETCH(QString, exception);
    QTEST(proxy::noProxyEntry(exception), "entry");
}

// What a command may print about the proxy in https_proxy, what the log holds instead, and how the
// log names that proxy.
void TestStudioEnv::proxySecretsAreMasked_data()
{
    QTest::addColumn<QString>("inherited");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char *name, const char *inherited, const char *line, const char *logged,
                        const char *shown) {
        QTest::newRow(name) << QString::fromLatin1(inherited) << QByteArray(line) << QByteArray(logged)
                            << QString::fromLatin1(shown);
    };
    row("curl echoes a password with a space", "http://user:se cret@proxy:8080",
        "curl: (5) Unsupported proxy syntax in 'http://user:se cret@proxy:8080'\n",
        "curl: (5) Unsupported proxy syntax in 'http://user:****@proxy:8080'\n", "http://proxy:8080");
    row("no user name", "http://:token@proxy:3128", "at http://:token@proxy:3128\n", "at http://:****@proxy:3128\n",
        "http://proxy:3128");
    row("unencoded / ? # in the password", "u:a/b?c#d@proxy:1", "in 'u:a/b?c#d@proxy:1'\n", "in 'u:****@proxy:1'\n",
        "http://proxy:1");
    row("echoed decoded and as Qt encodes it", "http://u:p%40ss%3Aw@proxy", "p@ss:w p%40ss:w p%40ss%3Aw\r",
        "**** **** ****\r", "http://proxy");
    row("a token as the user name", "https://tok3n@proxy:443", "Using tok3n\n", "Using ****\n", "https://proxy:443");
    row("the header of curl's verbose mode", "http://u:secret@proxy:1", "> proxy-authorization: Basic AbC=\r\n",
        "> proxy-authorization: ****\r\n", "http://proxy:1");
    row("credentials of a proxy the launcher never saw", "socks5h://h:2", "via http://a:b%20c@h:1 and x:y@h:2\n",
        "via http://a:****@h:1 and x:****@h:2\n", "socks5h://h:2");
    row("ordinary output stays as it is", "http://u:secret@proxy:1", "pip @ file:///w/x.whl git@host:repo \xff\n",
        "pip @ file:///w/x.whl git@host:repo \xff\n", "http://proxy:1");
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
