#include "setup/proxychoice.h"
#include "studio/studioenv.h"

#include <QJsonDocument>
#include <QtTest>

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
    const QString exceptions = QStringLiteral("localhost,.corp.example,10.0.0.0/8");

    QTest::newRow("the environment's ALL_PROXY, even without a scheme, wins; the system is not asked")
        << QStringList{QStringLiteral("ALL_PROXY=u:secret@env:1080")} << QList{http} << QString() << QString()
        << QStringLiteral("Proxy: u:****@env:1080 (from the environment)\n");
    QTest::newRow("an empty variable leaves it to the system; credentials encoded, exceptions added")
        << QStringList{QStringLiteral("https_proxy="), QStringLiteral("NO_PROXY=intranet")} << QList{http}
        << QStringLiteral("http://me:p%40ss%20w:rd@proxy.corp:3128") << QStringLiteral("intranet,") + exceptions
        << QStringLiteral("Proxy: http://me:****@proxy.corp:3128 (from the system settings)\n");
    QTest::newRow("a direct connection first means none")
        << QStringList() << QList{QNetworkProxy(QNetworkProxy::NoProxy), http} << QString() << QString()
        << QStringLiteral("Proxy: none\n");
    QTest::newRow("SOCKS after a proxy that cannot tunnel")
        << QStringList() << QList{caching, QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks"), 1080)}
        << QStringLiteral("socks5h://socks:1080") << exceptions
        << QStringLiteral("Proxy: socks5h://socks:1080 (from the system settings)\n");
}

void TestStudioEnv::setupCommandProxy()
{
    QFETCH(QStringList, inherited);
    QFETCH(QList<QNetworkProxy>, system);
    const QProcessEnvironment before = inheritedFrom(inherited);
    bool asked = false;
    bool exceptionsRead = false;
    const auto proxies = [&] {
        asked = true;
        return system;
    };
    const auto exceptions = [&] {
        exceptionsRead = true;
        return QStringList{QStringLiteral("localhost"), QStringLiteral("*.corp.example"),
                           QStringLiteral(" 10.0.0.0/8")};
    };
    const proxy::Choice choice = proxy::choose(before, {proxies, exceptions});
    const QProcessEnvironment after = proxy::commandEnvironment(before, choice);

    QCOMPARE(asked, choice.source != proxy::Source::environment);
    QCOMPARE(exceptionsRead, choice.source == proxy::Source::system);
    QTEST(after.value(QStringLiteral("https_proxy")), "httpsProxy");
    QTEST(after.value(QStringLiteral("no_proxy")), "noProxy");
    QTEST(proxy::logLine(choice), "logLine");
    for (const QString &key : before.keys())
        QVERIFY(key == QLatin1String("https_proxy") || after.value(key) == before.value(key));
}

QTEST_GUILESS_MAIN(TestStudioEnv)
#include "tst_studioenv.moc"
