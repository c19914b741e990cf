#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "programenvironment.h"
#include "support/loadingproject.h"

// Last: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The places of the picture's pixels within a few levels of colour.
QVector<QPointF> pixelsNear(const QImage& image, QRgb colour)
{
    QVector<QPointF> points;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) < 8 && qAbs(qGreen(p) - qGreen(colour)) < 8
                && qAbs(qBlue(p) - qBlue(colour)) < 8)
                points.append(QPointF(x, y));
        }
    }
    return points;
}

int countNear(const QImage& image, QRgb colour)
{
    return pixelsNear(image, colour).size();
}

// How much of its oriented bounding box a colour's pixels fill, the box laid along their
// main axis: about 1 for a straight strip, far less where the strip bends.
double fillOfOrientedBox(const QImage& image, QRgb colour, int* count)
{
    const QVector<QPointF> points = pixelsNear(image, colour);
    *count = points.size();
    if (points.isEmpty())
        return 0;
    QPointF mean;
    for (const QPointF& p : qAsConst(points))
        mean += p / points.size();
    double xx = 0, yy = 0, xy = 0;
    for (const QPointF& p : qAsConst(points)) {
        const QPointF d = p - mean;
        xx += d.x() * d.x();
        yy += d.y() * d.y();
        xy += d.x() * d.y();
    }
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double minU = 1e9, maxU = -1e9, minV = 1e9, maxV = -1e9;
    for (const QPointF& p : qAsConst(points)) {
        const QPointF d = p - mean;
        const double u = d.x() * c + d.y() * s;
        const double v = -d.x() * s + d.y() * c;
        minU = qMin(minU, u);
        maxU = qMax(maxU, u);
        minV = qMin(minV, v);
        maxV = qMax(maxV, v);
    }
    return points.size() / ((maxU - minU + 1) * (maxV - minV + 1));
}

// How many pixels of the area differ from the colour most of it has: 0 for an empty list.
int pixelsOffBackground(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    int all = 0;
    for (int count : qAsConst(counts)) {
        most = qMax(most, count);
        all += count;
    }
    return all - most;
}

// The values of an attribute in the elements of a kind that match a pattern, in file order.
QStringList attributeValues(const QByteArray& xml, const QString& element)
{
    QStringList values;
    QRegularExpressionMatchIterator found = QRegularExpression(element).globalMatch(QString::fromUtf8(xml));
    while (found.hasNext())
        values << found.next().captured(1);
    return values;
}

QRect rectOf(const QJsonObject& list)
{
    const QJsonArray r = list.value(QStringLiteral("rect")).toArray();
    return QRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());
}

QStringList rowsOf(const QJsonObject& list)
{
    QStringList rows;
    for (const QJsonValue& row : list.value(QStringLiteral("rows")).toArray())
        rows << row.toString();
    return rows;
}

// The smoke test's surroundings: no GLX, and the sanitizer's string checks eased for X.
QProcessEnvironment smokeEnvironment(const QTemporaryDir& home, const QString& screenshot)
{
    QProcessEnvironment env = programEnvironment(home, screenshot);
    // No GLX: the plain viewport needs none, and the unloaded GL driver's
    // allocations could not be told apart from our own leaks.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    // The X keyboard library reads past a string's end on purpose; everything else stays strict.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    asan.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    return env;
}

// A project of entities each playing the one before it twice as a sub-entity, over one picture.
QByteArray nestedProject(int entities)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n"
                     "<folder id=\"0\" name=\"\"><file id=\"0\" name=\"a.png\" width=\"2\" height=\"2\"/></folder>\n"
                     "<entity id=\"0\" name=\"e0\"><animation id=\"0\" name=\"a\" length=\"1000\">"
                     "<mainline><key id=\"0\"><object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/></key></mainline>"
                     "<timeline id=\"0\" name=\"s\"><key id=\"0\"><object folder=\"0\" file=\"0\"/></key></timeline>"
                     "</animation></entity>\n";
    for (int e = 1; e < entities; ++e) {
        xml += QStringLiteral("<entity id=\"%1\" name=\"e%1\"><animation id=\"0\" name=\"a\" length=\"1000\">"
                              "<mainline><key id=\"0\"><object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/>"
                              "<object_ref id=\"1\" timeline=\"1\" key=\"0\" z_index=\"1\"/></key></mainline>")
                   .arg(e)
                   .toUtf8();
        for (int t = 0; t < 2; ++t)
            xml += QStringLiteral("<timeline id=\"%1\" name=\"p%1\" object_type=\"entity\"><key id=\"0\">"
                                  "<object entity=\"%2\" animation=\"0\" x=\"%3\"/></key></timeline>")
                       .arg(t)
                       .arg(e - 1)
                       .arg(10 * t)
                       .toUtf8();
        xml += "</animation></entity>\n";
    }
    return xml + "</kelvane_data>\n";
}

// A project of one sprite showing slow.svg: rectangles the size of the drawing, each filled
// with a radial gradient, which take the rasterizer some seconds.
void writeSlowDrawingProject(const QDir& folder, int rectangles)
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"2000\"><defs>"
                     "<radialGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/>"
                     "<stop offset=\"1\" stop-color=\"#00f\" stop-opacity=\"0.5\"/></radialGradient></defs>";
    for (int i = 0; i < rectangles; ++i)
        svg += "<rect width=\"2000\" height=\"2000\" fill=\"url(#g)\"/>";
    svg += "</svg>";
    QFile picture(folder.filePath(QStringLiteral("slow.svg")));
    if (picture.open(QIODevice::WriteOnly))
        picture.write(svg);
    QFile project(folder.filePath(QStringLiteral("slow.kelx")));
    if (project.open(QIODevice::WriteOnly))
        project.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\">\n"
                      "<folder id=\"0\" name=\"\"><file id=\"0\" name=\"slow.svg\" width=\"2000\" height=\"2000\"/>"
                      "</folder>\n<entity id=\"0\" name=\"e\"><animation id=\"0\" name=\"a\" length=\"1000\">"
                      "<mainline><key id=\"0\"><object_ref id=\"0\" timeline=\"0\" key=\"0\" z_index=\"0\"/>"
                      "</key></mainline><timeline id=\"0\" name=\"s\"><key id=\"0\"><object folder=\"0\" file=\"0\"/>"
                      "</key></timeline></animation></entity>\n</kelvane_data>\n");
}

// A window listed by the query may be gone before it is asked about; Xlib's own
// handler would end this test for that.
int ignoreGoneWindows(Display*, XErrorEvent*)
{
    return 0;
}

// The shown top-level windows of the process, the largest first.
QVector<Window> shownWindowsOf(Display* display, qint64 pid)
{
    QVector<QPair<int, Window>> found;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            const bool read = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                                 &format, &items, &left, &data)
                              == Success;
            const bool ours = read && data && items == 1 && format == 32
                              && qint64(*reinterpret_cast<const unsigned long*>(data)) == pid;
            if (data)
                XFree(data);
            if (ours)
                found.append({attributes.width * attributes.height, children[i]});
        }
    }
    if (children)
        XFree(children);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<Window> windows;
    for (const auto& window : found)
        windows << window.second;
    return windows;
}

// What a window manager sends for its title bar's close or Alt+F4.
void closeAsTheManagerAsks(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

}

// Starts the real program on a display with a fresh settings store, lets the
// example character play a loop, keeps a screenshot of the window beside the
// test program and checks that the character is on it, and a second one with the
// hierarchy's tab raised; checks through the program's report of its lists that
// the animation list, the z-order list and the hierarchy were filled and could be
// seen on their pictures, then opens Help and
// keeps a picture of the manual's title page, and checks that the program
// ends cleanly.
class TestProgramSmoke : public QObject
{
    Q_OBJECT

private slots:
    void examplePlaysAndQuits()
    {
        const QString program = QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("kelvane"));
        const QString example =
            QDir(QStringLiteral(KELVANE_FIXTURES_DIR)).filePath(QStringLiteral("../../resources/example/walker.kelx"));
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs a display");
        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        const QString screenshot =
            QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("tests/kelvane-smoke-screenshot.png"));
        const QString helpShot =
            QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("tests/kelvane-smoke-help.png"));
        const QString hierarchyShot = QDir(QStringLiteral(KELVANE_BUILD_DIR))
                                          .filePath(QStringLiteral("tests/kelvane-smoke-screenshot-hierarchy.png"));
        const QString panelsReport = QDir(QStringLiteral(KELVANE_BUILD_DIR))
                                         .filePath(QStringLiteral("tests/kelvane-smoke-screenshot-panels.json"));
        for (const QString& old : {screenshot, helpShot, hierarchyShot, panelsReport})
            QFile::remove(old);
        // A plugins folder in the working directory is not the program's own: it is never searched.
        const QString strayPlugins = home.filePath(QStringLiteral("plugins/imageformats"));
        QDir().mkpath(strayPlugins);
        {
            QFile stray(strayPlugins + QStringLiteral("/libqstray.so"));
            QVERIFY(stray.open(QIODevice::WriteOnly));
            stray.write("not a plugin");
        }

        QProcessEnvironment env = smokeEnvironment(home, screenshot);
        env.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
        env.insert(QStringLiteral("KELVANE_HELP_SCREENSHOT"), helpShot);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(program, {example});
        QVERIFY(process.waitForStarted());
        // Where the kernel gives huge pages only where asked, the program starts itself again
        // once, asking for them, with the same arguments: the example is shown below.
        QFile pageModes(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
        if (pageModes.open(QIODevice::ReadOnly) && pageModes.readAll().contains("[madvise]")) {
            const QString environ = QStringLiteral("/proc/%1/environ").arg(process.processId());
            const auto asked = [&environ]() {
                QFile environment(environ);
                return environment.open(QIODevice::ReadOnly)
                    && environment.readAll().contains("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
            };
            QVERIFY(QTest::qWaitFor([&]() { return asked() || process.state() != QProcess::Running; }, 60000));
            QVERIFY2(asked(), "the program did not start again asking for huge pages");
            QFile name(QStringLiteral("/proc/%1/comm").arg(process.processId()));
            QVERIFY(name.open(QIODevice::ReadOnly));
            QCOMPARE(name.readAll().trimmed(), QByteArray("kelvane"));
        }
        QVERIFY2(process.waitForFinished(180000), "the program did not quit");
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")) && !errors.contains(QStringLiteral("runtime error")),
                 qPrintable(errors.right(4000)));
        QVERIFY2(!errors.contains(QStringLiteral("libqstray")), "a plugin of the working directory was looked at");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        const QImage shot(screenshot);
        QVERIFY2(!shot.isNull(), "no screenshot");
        // The character's shirt and trousers are on the canvas.
        QVERIFY(countNear(shot, qRgb(70, 130, 200)) > 200);
        QVERIFY(countNear(shot, qRgb(60, 70, 110)) > 100);
        // The tail, a straight picture laid as a mesh over two bones, is drawn bent.
        int tailPixels = 0;
        const double tailFill = fillOfOrientedBox(shot, qRgb(200, 60, 160), &tailPixels);
        QVERIFY2(tailPixels > 150, qPrintable(QString::number(tailPixels)));
        QVERIFY2(tailFill < 0.8, qPrintable(QString::number(tailFill)));
        // The lists were filled and in sight: the animation list and the z-order list on the
        // first picture, the hierarchy on the second.
        QFile exampleFile(example);
        QVERIFY(exampleFile.open(QIODevice::ReadOnly));
        const QByteArray exampleXml = exampleFile.readAll();
        const QStringList bones = attributeValues(exampleXml, QStringLiteral("<obj_info name=\"([^\"]+)\" type=\"bone\""));
        const QStringList animations =
            attributeValues(exampleXml, QStringLiteral("<(?:entity|animation) [^>]*name=\"([^\"]+)\""));
        QVERIFY(bones.size() > 5);
        const QImage hierarchyPicture(hierarchyShot);
        QVERIFY2(!hierarchyPicture.isNull(), "no picture with the hierarchy raised");
        QCOMPARE(hierarchyPicture.size(), shot.size());
        QFile reportFile(panelsReport);
        QVERIFY2(reportFile.open(QIODevice::ReadOnly), "no report of the lists");
        const QJsonObject panels = QJsonDocument::fromJson(reportFile.readAll()).object();
        const struct
        {
            const char* list;
            const QImage* picture;
        } lists[] = {{"animations", &shot}, {"zOrder", &shot}, {"hierarchy", &hierarchyPicture}};
        for (const auto& entry : lists) {
            const QJsonObject list = panels.value(QLatin1String(entry.list)).toObject();
            const QRect area = rectOf(list);
            QVERIFY2(list.value(QStringLiteral("visible")).toBool(), entry.list);
            QVERIFY2(!area.isEmpty() && entry.picture->rect().contains(area), entry.list);
            const int drawn = pixelsOffBackground(*entry.picture, area);
            QVERIFY2(drawn > 300, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(entry.list)).arg(drawn)));
        }
        QCOMPARE(rowsOf(panels.value(QStringLiteral("animations")).toObject()), animations);
        const QStringList hierarchyRows = rowsOf(panels.value(QStringLiteral("hierarchy")).toObject());
        for (const QString& bone : bones)
            QVERIFY2(hierarchyRows.contains(bone), qPrintable(bone));
        const QStringList zRows = rowsOf(panels.value(QStringLiteral("zOrder")).toObject());
        QVERIFY(zRows.size() >= 5);
        for (const QString& row : zRows)
            QVERIFY2(!bones.contains(row), qPrintable(row));
        // Help shows the manual's title page, whose banner is the selection colour.
        const QImage help(helpShot);
        QVERIFY2(!help.isNull(), "no picture of the help window");
        QVERIFY(countNear(help, qRgb(0xff, 0xa0, 0x2f)) > 20000);
        // A clean exit removed the crash flag.
        QSettings store(config + QStringLiteral("/Ostrovane/Kelvane.conf"), QSettings::IniFormat);
        QVERIFY(!store.contains(QStringLiteral("crashDetected")));
        QCOMPARE(store.value(QStringLiteral("recentFiles")).toStringList(), QStringList{example});
    }

    // A project whose entities play each other as sub-entities settles (the file
    // list's loading box goes) and the program quits after its picture.
    // The program quits while its project's picture is still being drawn on a worker: the
    // document and its loader go before the application, the drawing is cancelled and
    // joined, and the program ends cleanly (it used to crash in the rasterizer at exit).
    void quitWhileAPictureIsDrawn()
    {
        const QString program = QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("kelvane"));
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs a display");
        QTemporaryDir home;
        QTemporaryDir projectFolder;
        writeSlowDrawingProject(QDir(projectFolder.path()), 120);
        QProcessEnvironment env = smokeEnvironment(home, home.filePath(QStringLiteral("shot.png")));
        env.insert(QStringLiteral("KELVANE_RUN_MS"), QStringLiteral("300"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(program, {projectFolder.filePath(QStringLiteral("slow.kelx"))});
        QVERIFY(process.waitForStarted());
        QVERIFY2(process.waitForFinished(120000), "the program did not quit");
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")) && !errors.contains(QStringLiteral("runtime error")),
                 qPrintable(errors.right(4000)));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // The window manager's close of the window while the progress of its project's open shows
    // over it (a project of 2,000 pictures) cancels the open and ends the program.
    void managerCloseWhileLoadingEnds()
    {
        const QString program = QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("kelvane"));
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs a display");
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            QSKIP("the display cannot be opened");
        const auto previousHandler = XSetErrorHandler(ignoreGoneWindows);
        const LoadingProject project(2000, 4);
        QTemporaryDir home;
        QProcessEnvironment env = smokeEnvironment(home, QString());
        // Nothing closes it but the close below.
        env.remove(QStringLiteral("KELVANE_SCREENSHOT"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.start(program, {project.path()});
        QVERIFY(process.waitForStarted());
        // The window and its progress: two windows of the program shown at once.
        QVector<Window> shown;
        const bool loading = QTest::qWaitFor(
            [&]() {
                shown = shownWindowsOf(display, process.processId());
                return shown.size() >= 2 || process.state() != QProcess::Running;
            },
            120000);
        if (!shown.isEmpty())
            closeAsTheManagerAsks(display, shown.first());
        XCloseDisplay(display);
        XSetErrorHandler(previousHandler);
        const bool finished = process.waitForFinished(120000);
        if (!finished) {
            process.kill();
            process.waitForFinished(10000);
        }
        if (loading && shown.size() < 2 && finished)
            QSKIP("the open ended before its progress showed");
        QVERIFY2(loading && shown.size() >= 2, "the progress never showed");
        QVERIFY2(finished, "the program ran on after the close");
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")) && !errors.contains(QStringLiteral("runtime error")),
                 qPrintable(errors.right(4000)));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    void nestedSubEntitiesSettleAndQuit()
    {
        const QString program = QDir(QStringLiteral(KELVANE_BUILD_DIR)).filePath(QStringLiteral("kelvane"));
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb"))
            QSKIP("needs a display");
        QTemporaryDir home;
        QTemporaryDir project;
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(project.filePath(QStringLiteral("a.png"))));
        QFile file(project.filePath(QStringLiteral("nest.kelx")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(nestedProject(5)) > 0);
        file.close();
        const QString screenshot = home.filePath(QStringLiteral("nest.png"));

        QProcess process;
        process.setProcessEnvironment(smokeEnvironment(home, screenshot));
        process.setWorkingDirectory(home.path());
        process.start(program, {file.fileName()});
        QVERIFY(process.waitForStarted());
        const bool finished = process.waitForFinished(120000);
        if (!finished)
            process.kill();
        QVERIFY2(finished, "the program did not quit");
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(!errors.contains(QStringLiteral("Sanitizer")) && !errors.contains(QStringLiteral("runtime error")),
                 qPrintable(errors.right(4000)));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QImage(screenshot).isNull());
    }
};

QTEST_GUILESS_MAIN(TestProgramSmoke)
#include "tst_gl_programsmoke.moc"
