// The video service's records read from the service's JSON: a group title against a board (the
// two defaults of expose, line breaks in titles), a profile and its channel-record form.
#include "ZorbiRecords.h"
#include "TestEnvironment.h"

#include <QJsonDocument>
#include <QtTest>

class tst_zorbi_records : public QObject {
    Q_OBJECT

    static QJsonObject object(const char *text) { return QJsonDocument::fromJson(text).object(); }

private slots:
    void board_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("groupTitle");
        QTest::addColumn<int>("boardId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("expose");
        QTest::addColumn<bool>("payRequired");
        QTest::newRow("group title") << QByteArray(R"({"groupTitle":"Artist\nNews","boardId":5,"payRequired":true})")
                                     << true << 0 << "Artist News" << true << false;
        QTest::newRow("board, expose absent") << QByteArray(R"({"boardId":11,"title":"Live\nboard","boardType":"STAR"})")
                                              << false << 11 << "Live board" << false << false;
        QTest::newRow("membership board") << QByteArray(R"({"boardId":12,"title":"M","expose":true,"payRequired":true})")
                                          << false << 12 << "M" << true << true;
        QTest::newRow("id not a number") << QByteArray(R"({"boardId":"12","title":"T"})") << false << 0 << "T" << false << false;
    }
    void board()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, groupTitle);
        QFETCH(int, boardId);
        QFETCH(QString, title);
        QFETCH(bool, expose);
        QFETCH(bool, payRequired);
        const ZorbiBoard board(QJsonDocument::fromJson(json).object(), groupTitle);
        QCOMPARE(bool(board.isGroupTitle), groupTitle);
        QCOMPARE(board.boardId, boardId);
        QCOMPARE(board.title, title);
        QCOMPARE(board.groupTitle, groupTitle ? title : QString());
        QCOMPARE(board.expose, expose);
        QCOMPARE(board.payRequired, payRequired);
        QCOMPARE(board.isChosen(), boardId > 0);
        QVERIFY(ZorbiBoard().expose);
    }

    // The record form keeps everything but memberType, so a profile read back has none.
    void profileRecordForm()
    {
        const ZorbiProfile profile(object(R"({"memberId":"M1","channelCode":"C","nickname":"Nick","joined":true,)"
                                          R"("profileImageUrl":"http://p","memberType":"OWNER",)"
                                          R"("officialProfileType":"ARTIST","hasMultiProfiles":true,"officialName":"O"})"));
        QVERIFY(profile.isChosen());
        QCOMPARE(profile.memberType, QStringLiteral("OWNER"));
        const QVariantMap stored = profile.profileToVariantMap();
        QCOMPARE(stored.keys(), (QStringList{"channelCode", "hasMultiProfiles", "joined", "memberId", "nickname",
                                             "officialName", "officialProfileType", "profileImageUrl"}));
        const ZorbiProfile back(QJsonObject::fromVariantMap(stored));
        QCOMPARE(back.memberId, profile.memberId);
        QCOMPARE(back.hasMultiProfiles, true);
        QCOMPARE(back.memberType, QString());
        QVERIFY(!ZorbiProfile().isChosen());
    }

    void liveDefaults()
    {
        const ZorbiLiveData live;
        QVERIFY(live.isNewLive && live.notEnded);
        QCOMPARE(live.board.boardId, 0);
        QVERIFY(live.board.expose);
        QCOMPARE(ZorbiRegionData::instance().gcc, QStringLiteral("KR"));
        QCOMPARE(ZorbiRegionData::instance().locale, QStringLiteral("ko_KR"));
    }
};

TVC_TEST_GUILESS_MAIN(tst_zorbi_records)

#include "tst_zorbi_records.moc"
