// What a request puts on the wire: query, method, forms, bodies, cookies and headers.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "RequestImpl_p.h" // white-box reads of the record
#include "libnetclient.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

// Most tests set up a Request, pass it through roundTrip() and compare the recorded bytes with
// what was asked for. A few read the request's shared record directly through operator-> or
// m_impl.
class WireFormTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    QTemporaryDir m_dir;

    // Sends the request and returns what the server received.
    RecordedRequest roundTrip(const Request &request)
    {
        // Clearing first lets one test make several round trips, each with a count that starts
        // from zero.
        m_server.clear();
        const auto outcome = tvc::test::exchange(request);
        // Without an outcome, or with any count but one, the caller gets an empty record. Its
        // comparisons then fail on blank fields and do not match a request left from before.
        if (!outcome || m_server.requestCount() != 1) {
            return RecordedRequest();
        }
        return m_server.lastRequest();
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        // The file is closed when the function returns, so its content is on disk before a request
        // opens the path.
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        m_server.setDefaultResponse(HttpTestResponse::ok("ok", "text/plain"));
        QVERIFY(m_dir.isValid());
    }

    void query_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("params"); // name, value, "plain" or "encoded", in order
        QTest::addColumn<QByteArray>("expected");

        // The param a=2 does not replace the a=1 that is part of the URL: both are sent, the URL's
        // first.
        QTest::newRow("url query stays first, nothing replaced")
            << "/q?a=1" << QStringList{"a", "2", "plain", "b", "3", "plain"} << QByteArray("a=1&a=2&b=3");
        QTest::newRow("params in name order") << "/q" << QStringList{"z", "1", "plain", "a", "2", "plain"}
                                              << QByteArray("a=2&z=1");
        // Among params set through urlParam() a name is unique, so the second value takes the
        // place of the first.
        QTest::newRow("later value replaces") << "/q" << QStringList{"a", "1", "plain", "a", "2", "plain"}
                                              << QByteArray("a=2");
        // A plain value keeps its '+', which many form decoders read as a blank. The row below
        // shows the percent form, where it becomes %2B.
        QTest::newRow("plus stays plus") << "/q" << QStringList{"q", "a+b", "plain"} << QByteArray("q=a+b");
        QTest::newRow("percent form") << "/q" << QStringList{"q", "a+b", "encoded"} << QByteArray("q=a%2Bb");
        QTest::newRow("percent form of blank and ampersand")
            << "/q" << QStringList{"q", "a b&c", "encoded"} << QByteArray("q=a%20b%26c");
        QTest::newRow("no params keeps the url's own query") << "/q?x=1+2&y" << QStringList{}
                                                             << QByteArray("x=1+2&y");
    }

    void query()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, params);
        QFETCH(QByteArray, expected);

        Request request;
        request.url(m_server.url(path));
        // Each param takes three entries, so six entries are read at i = 0 and i = 3. The bound
        // also covers the empty list, where the loop body never runs.
        for (int i = 0; i + 2 < params.size(); i += 3) {
            if (params[i + 2] == "plain") {
                request.urlParam(params[i], params[i + 1]);
            } else {
                request.urlParamPercentEncoding(params[i], params[i + 1]);
            }
        }
        const RecordedRequest received = roundTrip(request);
        QCOMPARE(received.query, expected);
        // Building the query leaves originalUrl() as it was given; only url() shows the params.
        QCOMPARE(request.originalUrl(), m_server.url(path));
        QCOMPARE(request.url().query(QUrl::FullyEncoded).toUtf8(), expected);
    }

    void methods_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("methodText");
        QTest::addColumn<bool>("bodySent");

        // The named methods are matched by this exact spelling and go out in upper case.
        QTest::newRow("Head") << QByteArray("Head") << QByteArray("HEAD") << QByteArray("Head") << false;
        QTest::newRow("Get") << QByteArray("Get") << QByteArray("GET") << QByteArray("Get") << false;
        QTest::newRow("Delete") << QByteArray("Delete") << QByteArray("DELETE") << QByteArray("Delete") << false;
        QTest::newRow("Put") << QByteArray("Put") << QByteArray("PUT") << QByteArray("Put") << true;
        QTest::newRow("Post") << QByteArray("Post") << QByteArray("POST") << QByteArray("Post") << true;
        // In upper case the text does not match the named Get, so it is treated as a custom verb
        // and keeps its body, though the verb on the wire is the same.
        QTest::newRow("upper-case GET is a custom verb") << QByteArray("GET") << QByteArray("GET") << QByteArray("GET")
                                                         << true;
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray("PATCH") << QByteArray("PATCH") << true;
    }

    void methods()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, methodText);
        QFETCH(bool, bodySent);

        Request request;
        // Every row sets the same body, so bodySent depends on the method alone.
        request.url(m_server.url("/m")).method(verb).body(QByteArray("payload")).contentType("text/plain");
        QCOMPARE(request.method(), methodText);
        const RecordedRequest received = roundTrip(request);
        QCOMPARE(received.method, wire);
        QCOMPARE(received.body, bodySent ? QByteArray("payload") : QByteArray());
    }

    void unknownMethodFails()
    {
        // A value outside the enumeration sends nothing, yet completes like any reply.
        m_server.clear();
        const auto outcome = tvc::test::exchange(Request().url(m_server.url("/m")).method(Method(9)));
        QVERIFY(outcome);
        QVERIFY(outcome->failed && !outcome->ok);
        QCOMPARE(m_server.requestCount(), 0);
    }

    void newRequestDefaults()
    {
        Request request;
        QCOMPARE(request.method(), QByteArray("Get"));
        QCOMPARE(request.timeout(), 15000);
        QVERIFY(request.url().isEmpty());
        QVERIFY(request.originalUrl().isEmpty());
        QVERIFY(!request.hasErrors());
        QCOMPARE(request.errors(), QString());
        // The arrow reaches the shared record behind the handle, for values that have no getter
        // used here.
        QCOMPARE(request->allowAbort, true);
        Request next;
        // Ids rise by one for each new request, so this holds only as long as nothing else creates
        // a request between the two.
        QCOMPARE(next->id, request->id + 1);

        request.method(Method::Custom);
        // Custom says only that the verb is given as text, and none has been given yet.
        QCOMPARE(request.method(), QByteArray());
        request.timeout(5000);
        QCOMPARE(request.timeout(), 5000);
        // Zero does not switch the timer off: it brings back the default of 15000 ms.
        request.timeout(0);
        QCOMPARE(request.timeout(), 15000);
        request.forDownload(true);
        // Without a timeout of its own a download reports -1 and not 15000, because it may run for
        // as long as data keeps coming.
        QCOMPARE(request.timeout(), -1);
    }

    void copiesShareOneRecord()
    {
        Request first;
        Request second = first;
        // Set through the second handle and read through the first: copying a Request does not
        // copy its settings.
        second.url(QUrl("http://127.0.0.1/x")).body(QByteArray("x"));
        QCOMPARE(first.originalUrl(), QUrl("http://127.0.0.1/x"));
        Requests batch;
        batch.add(first);
        // Changed after the batch took the request, and still visible there. Whoever keeps a
        // handle can alter a request already in a batch.
        first.urlParam("a", "1");
        QCOMPARE(batch.get(0)->urlParams.value("a"), QString("1"));
        QCOMPARE(batch.get(0).m_impl, first.m_impl);
        // An index out of range gives a request of its own, never a crash.
        QVERIFY(batch.get(1).m_impl != nullptr);
        QVERIFY(batch.get(-1).m_impl != first.m_impl);

        first.body(QByteArray());
        QCOMPARE(first.body(), QByteArray());
        // Setting an empty array removes the body. body() returns an empty array in either case,
        // so only the record shows the difference.
        QVERIFY(!first->body.has_value());
    }

    void bodies()
    {
        // A form wins over the body; no body and no form sends an empty body.
        RecordedRequest received =
            roundTrip(Request().url(m_server.url("/f")).method(Method::Post).body("x").form("f", QString("1")));
        QCOMPARE(received.body, QByteArray("f=1"));
        received = roundTrip(Request().url(m_server.url("/f")).method(Method::Post));
        QCOMPARE(received.body, QByteArray());
        // A Post without content still states its length as 0, so the server need not wait for a
        // body.
        QCOMPARE(received.header("Content-Length"), QByteArray("0"));
        // A Get sends neither body nor form.
        received = roundTrip(Request().url(m_server.url("/f")).body("x").form("f", QString("1")));
        QCOMPARE(received.method, QByteArray("GET"));
        QCOMPARE(received.bodySize, 0);

        const QJsonObject object{{"b", 2}, {"a", QJsonArray{1, "x"}}};
        received = roundTrip(Request().url(m_server.url("/j")).method("PATCH").body(object).jsonContentType());
        QCOMPARE(received.method, QByteArray("PATCH"));
        // The object goes out as indented JSON. QJsonObject keeps its keys sorted, so a comes
        // before b although b was listed first.
        QCOMPARE(received.body, QJsonDocument(object).toJson(QJsonDocument::Indented));
        QVERIFY(received.body.startsWith("{\n    \"a\": [\n"));
        QCOMPARE(received.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
    }

    void urlEncodedForm()
    {
        Request request;
        request.url(m_server.url("/form")).method(Method::Post).contentType("application/x-www-form-urlencoded");
        // The second call for f replaces x, and its list becomes two fields with the same name.
        // With g that makes three items: f=y, f=z and g.
        request.form("f", QString("x")).form("f", QStringList{"y", "z"}).form("g", QString("a&b=c d"));
        QCOMPARE(request.form().value("f").first, QStringList({"y", "z"}));
        const RecordedRequest received = roundTrip(request);
        const auto items = received.formItems();
        QCOMPARE(items.size(), 3);
        QStringList fValues;
        for (const auto &item : items) {
            if (item.first == "f") {
                fValues << item.second;
            } else {
                QCOMPARE(item.first, QString("g"));
                // The value contains '&', '=' and a blank, so it comes back whole only if it was
                // escaped in the body.
                QCOMPARE(item.second, QString("a&b=c d"));
            }
        }
        QCOMPARE(fValues, QStringList({"y", "z"}));
    }

    void multipartForm()
    {
        const QString path = writeFile("photo.png", "PNGDATA");
        const QString missing = m_dir.filePath("missing.bin");
        Request request;
        request.url(m_server.url("/upload")).method(Method::Post);
        // The percent form is applied to multipart values as well, so the part's body is the
        // literal text a%20b.
        request.formPercentEncoding("text", QString("a b"));
        // The last argument marks the value as a path whose content is to be sent. No content type
        // is set here: the file makes the form multipart.
        request.form("file", path, true);
        // A missing file does not stop the request. Its part is left out, which is why only two
        // parts arrive, and the error is kept on the request.
        request.form("gone", missing, true);
        const RecordedRequest received = roundTrip(request);
        QVERIFY(received.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const auto parts = received.multipartParts();
        QCOMPARE(parts.size(), 2);
        for (const auto &part : parts) {
            if (part.name == "text") {
                QCOMPARE(part.body, QByteArray("a%20b"));
                QVERIFY(!part.hasFilename);
            } else {
                QCOMPARE(part.name, QString("file"));
                // Only the last part of the path is sent as the file name, not the folder it came
                // from.
                QCOMPARE(part.filename, QString("photo.png"));
                QCOMPARE(part.header("Content-Type"), QByteArray("application/octet-stream"));
                QCOMPARE(part.body, QByteArray("PNGDATA"));
            }
        }
        QCOMPARE(request.errors(), QString("form file not found, file path: %1").arg(missing));
        QVERIFY(request.hasErrors());
    }

    // The parts and the fields go out in the order the form was given, whatever the names.
    void formKeepsItsOrder()
    {
        const QString path = writeFile("first.png", "PNG");
        // The names are in no sorted order, so a container that sorts its keys would fail the
        // comparison.
        const QStringList names{"z", "videoSeq", "endAt", "a", "reason", "m", "likeCount", "b"};
        Request multipart;
        // The file goes in first and makes this form multipart; the other form has no file and is
        // sent as url-encoded fields.
        multipart.url(m_server.url("/ordered")).method(Method::Post).form("thumbnailFile", path, true);
        Request encoded;
        encoded.url(m_server.url("/ordered")).method(Method::Post);
        for (const QString &name : names) {
            multipart.form(name, name + "-value");
            encoded.form(name, name + "-value");
        }
        // Setting z again changes its value but not its place: it must still come right after the
        // file.
        multipart.form("z", QString("replaced"));
        QStringList sent;
        for (const auto &part : roundTrip(multipart).multipartParts())
            sent << part.name;
        QCOMPARE(sent, QStringList{"thumbnailFile"} + names);

        QStringList fields;
        // Splitting at '&' and cutting at the first '=' is enough here, because neither the names
        // nor the values contain those characters.
        for (const QString &item : QString::fromUtf8(roundTrip(encoded).body).split('&'))
            fields << item.section('=', 0, 0);
        QCOMPARE(fields, names);
    }

    void multipartNamesCannotInjectHeaders()
    {
        const QString path = writeFile("a\"b.txt", "DATA");
        Request request;
        request.url(m_server.url("/upload")).method(Method::Post);
        // Copied as it is, this name would close the quoted value and begin a header line of its
        // own inside the part.
        request.form("x\"\r\nX-Injected: 1\r\n", path, true);
        request.form("t\n", QString("v"), false);
        const RecordedRequest received = roundTrip(request);
        QVERIFY(!received.body.contains("\r\nX-Injected"));
        const auto parts = received.multipartParts();
        QCOMPARE(parts.size(), 2);
        for (const auto &part : parts) {
            for (const auto &header : part.headers) {
                // The raw check above looks at the bytes; this one looks at the headers a parser
                // finds in each part.
                QVERIFY2(!header.first.startsWith("X-Injected"), header.first.constData());
            }
            if (part.hasFilename) {
                // The quote, carriage return and line feed become %22, %0D and %0A, while the
                // colon and the blank stay. The same treatment applies to the file name.
                QCOMPARE(part.header("Content-Disposition"),
                         QByteArray("form-data; name=\"x%22%0D%0AX-Injected: 1%0D%0A\"; filename=\"a%22b.txt\""));
            } else {
                QCOMPARE(part.header("Content-Disposition"), QByteArray("form-data; name=\"t%0A\""));
            }
        }
    }

    void cookies()
    {
        Request request;
        // The text is split at semicolons and line breaks. "=x" has no name and "flag" has no '=',
        // so both are dropped, while "d = 4" loses only its outer blank.
        request.url(m_server.url("/c")).cookie("a=1; b=2\n=x;flag; d = 4").cookie("c", "3");
        const RecordedRequest received = roundTrip(request);
        // Cookies from both calls are joined into a single header, with the later call's cookie at
        // the end.
        QCOMPARE(received.headerValues("Cookie").size(), 1);
        QCOMPARE(received.header("Cookie"), QByteArray("a=1; b=2; d = 4; c=3"));
    }

    void headersAndAttributes()
    {
        Request request;
        request.url(m_server.url("/h"))
            .userAgent("agent/1")
            .rawHeader(QString("X-One"), QString("1"))
            .rawHeader(std::string("X-Two"), std::string("2"))
            .rawHeaders(QMap<QString, QVariant>{{"X-Three", 3}})
            .attr("label", "never sent")
            .additional([](QNetworkRequest *r) {
                // The callback may add headers, but a URL set here does not last: the server below
                // still receives the request for /h.
                r->setUrl(QUrl("http://127.0.0.1:1/elsewhere"));
                r->setRawHeader("X-Additional", "kept");
            });
        // An attribute stays with the request for the caller to read back, and an unknown name
        // gives an invalid QVariant.
        QCOMPARE(request.attr("label").toString(), QString("never sent"));
        QVERIFY(!request.attr("other").isValid());
        const RecordedRequest received = roundTrip(request);
        QCOMPARE(received.path, QByteArray("/h"));
        QCOMPARE(received.header("User-Agent"), QByteArray("agent/1"));
        QCOMPARE(received.header("X-One"), QByteArray("1"));
        QCOMPARE(received.header("X-Two"), QByteArray("2"));
        QCOMPARE(received.header("X-Three"), QByteArray("3"));
        QCOMPARE(received.header("X-Additional"), QByteArray("kept"));
        for (const auto &header : received.headers) {
            QVERIFY(!header.second.contains("never sent"));
        }
    }

    void beforeSeesTheBuiltUrl()
    {
        // The URL is built before `before` runs; headers changed there still go out.
        Request request;
        request.url(m_server.url("/b")).urlParam("a", "1").before([](QNetworkAccessManager *, Request r) {
            // This param is set on the request after its URL was built, so the query that arrives
            // is still just a=1.
            r.urlParam("late", "x");
            r.rawHeader(QByteArray("X-Before"), QByteArray("yes"));
        });
        const RecordedRequest received = roundTrip(request);
        QCOMPARE(received.query, QByteArray("a=1"));
        QCOMPARE(received.header("X-Before"), QByteArray("yes"));
    }

    void defaultHeaders()
    {
        setDefaultRequestHeadersFactory([] {
            return QMap<QString, QVariant>{{"X-Default", "d"}, {"X-Other", 7}};
        });
        // The factory is stored on the client thread; wait until new requests see it.
        QVERIFY(tvc::test::waitFor([] { return !Request().request().rawHeader("X-Default").isEmpty(); }));

        // The request sets a header the factory also supplies, and its own value "mine" wins over
        // the default 7.
        RecordedRequest received = roundTrip(Request().url(m_server.url("/d")).rawHeader(QString("X-Other"), "mine"));
        QCOMPARE(received.header("X-Default"), QByteArray("d"));
        QCOMPARE(received.header("X-Other"), QByteArray("mine"));

        received = roundTrip(Request(Exclude::DefaultRequestHeaders).url(m_server.url("/d")));
        QVERIFY(!received.hasHeader("X-Default"));
        received = roundTrip(Request(Exclude(3)).url(m_server.url("/d")));
        QVERIFY(!received.hasHeader("X-Default"));

        setDefaultRequestHeadersFactory(nullptr);
        // The factory applies to the whole process, so the test waits until it is really gone;
        // otherwise later tests could still send X-Default.
        QVERIFY(tvc::test::waitFor([] { return Request().request().rawHeader("X-Default").isEmpty(); }));
    }

    void defaultHeadersFromManyThreads()
    {
        // The factory slot is read by every constructing thread while the client thread writes it.
        std::atomic<bool> stop{false};
        // Counts finished constructions, so the test cannot pass without the readers having run
        // beside the writer.
        std::atomic<int> built{0};
        QList<QThread *> threads;
        for (int i = 0; i < 4; ++i) {
            // The lambda refers to the local stop and built, so every thread has to finish before
            // this function's variables go away.
            threads << QThread::create([&] {
                while (!stop) {
                    // Creating the request is enough to read the factory; nothing is sent.
                    Request().url(QUrl("http://127.0.0.1/"));
                    ++built;
                }
            });
            threads.last()->start();
        }
        for (int i = 0; i < 200; ++i) {
            // Each round replaces the stored factory with a new one holding its own copy of i. 200
            // rounds with a 200 microsecond pause keep the writes going for at least 40 ms.
            setDefaultRequestHeadersFactory([i] { return QMap<QString, QVariant>{{"X-N", i}}; });
            QThread::usleep(200);
        }
        stop = true;
        for (QThread *thread : threads) {
            // A QThread must not be deleted while it is running, so each one is waited for before
            // its delete.
            QVERIFY(thread->wait(5000));
            delete thread;
        }
        QVERIFY(built > 0);
        setDefaultRequestHeadersFactory(nullptr);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, WireFormTest)
#include "tst_wireform.moc"
