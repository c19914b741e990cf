// Draws the example character's images, a footstep sound and the project
// that animates them, into resources/example/. Run once; the output is
// committed. Build:
//   g++ -std=c++17 -fPIC makeexample.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/makeexample
//   QT_QPA_PLATFORM=offscreen /tmp/makeexample resources/example
// then store the project in the writer's own form:
//   KELVANE_UPDATE_EXAMPLE=1 build-test/tests/app_tst_exampleproject
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>
#include <QtCore/QtMath>

namespace {

// A new QImage holds undefined pixels, so it is cleared first; whatever the shapes leave uncovered
// stays transparent.
QImage canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The pen and brush stay set on the painter, so the drawing functions change only the brush
// between shapes and keep the same dark edge, 2 wide.
void outline(QPainter& p, const QColor& fill)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 30, 30), 2));
    p.setBrush(fill);
}

QImage torso()
{
    QImage image = canvas(44, 76);
    QPainter p(&image);
    outline(p, QColor(70, 130, 200));
    p.drawRoundedRect(QRectF(3, 2, 38, 70), 12, 12);
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(22, 26), 7, 7);
    p.setBrush(QColor(60, 50, 45));
    // Drawn last, so that it lies over the body's lower part.
    p.drawRect(QRectF(3, 58, 38, 8));
    return image;
}

QImage head()
{
    QImage image = canvas(48, 50);
    QPainter p(&image);
    outline(p, QColor(245, 205, 170));
    p.drawEllipse(QRectF(3, 6, 42, 42));
    p.setBrush(QColor(120, 70, 40));
    // Angles count in sixteenths of a degree, counter-clockwise from three o'clock: 0 to 180 * 16
    // fills the upper half of the ellipse.
    p.drawChord(QRectF(3, 2, 42, 30), 0, 180 * 16);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(31, 27), 5, 6);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(33, 28), 2, 3);
    p.setPen(QPen(QColor(160, 60, 60), 2));
    // Starts at 200 degrees and runs 140 on to 340, through the lowest point at 270, so the mouth
    // curves upwards at its ends.
    p.drawArc(QRectF(26, 34, 12, 7), 200 * 16, 140 * 16);
    return image;
}

// The shaft ends at h - 11 and the end piece starts at h - 14, so they overlap by 3 and the end
// piece, drawn later, hides the join. For an arm 56 high the shaft spans 1 to 45 and the end 42 to
// 55.
QImage limb(int w, int h, const QColor& fill, const QColor& end)
{
    QImage image = canvas(w, h);
    QPainter p(&image);
    outline(p, fill);
    p.drawRoundedRect(QRectF(2, 1, w - 4, h - 12), (w - 4) / 2.0, (w - 4) / 2.0);
    p.setBrush(end);
    p.drawRoundedRect(QRectF(1, h - 14, w - 2, 13), 5, 5);
    return image;
}

// A tail, laid as a two-segment mesh over two bones so that it bends.
QImage tail()
{
    // The width is twice 28, the length of one mesh segment; the mesh's middle seam at u 0.5 falls
    // on the picture's middle.
    QImage image = canvas(56, 14);
    QPainter p(&image);
    outline(p, QColor(200, 60, 160));
    p.drawRoundedRect(QRectF(1, 1, 54, 12), 6, 6);
    return image;
}

// Writes a short mono sound of 16-bit samples, header and all. Returns false if the file cannot be
// opened or takes fewer bytes than given.
bool writeWav(const QString& path)
{
    const int rate = 22050;
    // Integer division: 22050 / 12 gives 1837 samples, about a twelfth of a second.
    const int count = rate / 12;
    QByteArray samples;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // Falls to about exp(-5), under one hundredth, by the last sample, so the sound fades out
        // instead of being cut off.
        const double envelope = std::exp(-t * 60.0);
        const double value = envelope * (0.6 * std::sin(2 * M_PI * 140 * t) + 0.3 * std::sin(2 * M_PI * 310 * t));
        // The two tones add up to 0.9 at most, so the peak stays below 18000 and fits a qint16.
        const qint16 sample = qint16(qBound(-1.0, value, 1.0) * 20000);
        samples.append(char(sample & 0xff));
        samples.append(char((sample >> 8) & 0xff));
    }
    // Gives the low n bytes of v, lowest first, as the format wants them on any host: 16 in 4
    // bytes becomes 16, 0, 0, 0.
    auto bytes = [](quint32 v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
        return b;
    };
    auto u32 = [&](quint32 v) { return bytes(v, 4); };
    auto u16 = [&](quint16 v) { return bytes(v, 2); };
    // The first size counts what follows it: 36 bytes of header plus the samples. With 1837
    // samples of 2 bytes the data size is 3674 and the first size 3710. The byte rate is rate * 2,
    // as one channel takes 2 bytes a sample.
    QByteArray wav = QByteArray("RIFF") + u32(36 + samples.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate)
                     + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(samples.size()) + samples;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

struct Bone
{
    const char* name;
    // Index of the parent in the bones array, -1 for the root.
    int parent;
    double x, y;
    double angle; // degrees; used where no pose gives the bone's angle
};

// Angles per key for each bone; nan-free, degrees counter-clockwise.
struct Pose
{
    int time;
    // Added to the hip's own y, so 5 lifts it from 64 to 69.
    double hipY;
    // Entry i belongs to bone i + 1: the hip, bone 0, has no angle here.
    double angles[6];
};

}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/example");
    // Saving a picture does not create its folder, so both are made first; mkpath() also succeeds
    // where they exist.
    QDir().mkpath(out + "/images");
    QDir().mkpath(out + "/sounds");
    // The committed torso is stored as an indexed picture of the same pixels, for its palette.
    torso().save(out + "/images/torso.png");
    head().save(out + "/images/head.png");
    // One arm and one leg picture serve both sides: two sprites each refer to file 2 and to file
    // 3.
    limb(16, 56, QColor(245, 205, 170), QColor(245, 205, 170)).save(out + "/images/arm.png");
    limb(20, 66, QColor(60, 70, 110), QColor(90, 50, 30)).save(out + "/images/leg.png");
    tail().save(out + "/images/tail.png");
    writeWav(out + "/sounds/step.wav");

    // Bones: hip, spine, head, arm_l, arm_r, leg_l, leg_r (y up), then the tail's two
    // bones, which keep their angles: the second turns up from the first.
    const Bone bones[] = {{"hip", -1, 0, 64, 0},       {"spine", 0, 0, 0, 0},      {"neck", 1, 0, 64, 0},
                          {"arm_front", 1, 0, 58, 0}, {"arm_back", 1, 0, 58, 0}, {"leg_front", 0, 6, 0, 0},
                          {"leg_back", 0, -6, 0, 0},  {"tail_root", 0, -10, 4, 200}, {"tail_tip", 7, 28, 0, 300}};
    // Bone numbers are array positions and are written as ids below, so this count, the parents
    // and the sprites' bone numbers must follow a change to the array.
    const int boneCount = 9;
    const int posedBones = 7;
    // Sprites: name, image id, bone, x, y; in drawing order back to front.
    struct Sprite { const char* name; int file; int bone; double x, y; };
    // The file numbers are the ids written in folder 0 below. Array order sets the z_index, so
    // moving an entry changes what covers what.
    const Sprite sprites[] = {{"back_arm", 2, 4, 0, 0}, {"back_leg", 3, 6, 0, 0}, {"body", 0, 1, 0, -6},
                              {"front_leg", 3, 5, 0, 0}, {"face", 1, 2, 0, -4}, {"front_arm", 2, 3, 0, 0}};
    const int spriteCount = 6;

    QString text;
    QTextStream s(&text);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvane_data kelx_version=\"1.0\" generator=\"Ostrovane Kelvane\" "
         "generator_version=\"r10\">\n";
    // The sizes repeat those the drawing functions pass to canvas(), so a picture that changes
    // size must be changed here too.
    s << "<folder id=\"0\" name=\"images\">\n"
         "<file id=\"0\" name=\"images/torso.png\" width=\"44\" height=\"76\" pivot_x=\"0.5\" pivot_y=\"0\"/>\n"
         "<file id=\"1\" name=\"images/head.png\" width=\"48\" height=\"50\" pivot_x=\"0.5\" pivot_y=\"0\"/>\n"
         "<file id=\"2\" name=\"images/arm.png\" width=\"16\" height=\"56\" pivot_x=\"0.5\" pivot_y=\"0.92\"/>\n"
         "<file id=\"3\" name=\"images/leg.png\" width=\"20\" height=\"66\" pivot_x=\"0.5\" pivot_y=\"0.94\"/>\n"
         "<file id=\"4\" name=\"images/tail.png\" width=\"56\" height=\"14\" pivot_x=\"0\" pivot_y=\"0.5\"/>\n"
         "</folder>\n<folder id=\"1\" name=\"sounds\">\n<file id=\"0\" name=\"sounds/step.wav\" type=\"sound\"/>\n"
         "</folder>\n";
    s << "<entity id=\"0\" name=\"walker\">\n";
    for (int b = 0; b < boneCount; ++b)
        s << "<obj_info name=\"" << bones[b].name << "\" type=\"bone\" w=\"24\" h=\"8\"/>\n";
    // The tail's mesh: two segments in the frames of tail_root and tail_tip (y down), the
    // seam stored once; the texture runs along both.
    const QString mesh = QStringLiteral(
        "<skin><s><x><y x=\"0\" y=\"-7\" u=\"0\" v=\"0\"/><y x=\"0\" y=\"7\" u=\"0\" v=\"1\"/></x>"
        "<x><y x=\"28\" y=\"-7\" u=\"0.5\" v=\"0\"/><y x=\"28\" y=\"7\" u=\"0.5\" v=\"1\"/></x></s>"
        "<s><x><y x=\"28\" y=\"-7\" u=\"1\" v=\"0\"/><y x=\"28\" y=\"7\" u=\"1\" v=\"1\"/></x></s></skin>");
    // The nine bones' obj_info entries take positions 0 to 8, so the tail's, written next, is 9.
    // Its timeline refers to it by that number.
    const int tailObject = boneCount;
    s << "<obj_info name=\"tail\" type=\"skin\" w=\"56\" h=\"14\" pivot_x=\"0\" pivot_y=\"0\" folder=\"0\" file=\"4\">"
      << mesh << "</obj_info>\n";
    // File 2 is the picture of both arm sprites, and the map names no other file for it.
    s << "<character_map id=\"0\" name=\"armless\">\n<map folder=\"0\" file=\"2\"/>\n</character_map>\n";

    // Writes one animation: the mainline, then the timelines it refers to. Timeline ids run on
    // from kind to kind: bones 0 to 8, sprites 9 to 14, the tail 15. Each timeline has one key per
    // pose at the pose's time, so mainline key k can refer to key k in all of them.
    auto animation = [&](int id, const char* name, int length, const QVector<Pose>& poses, bool steps) {
        s << "<animation id=\"" << id << "\" name=\"" << name << "\" length=\"" << length << "\" interval=\"100\">\n<mainline>\n";
        for (int k = 0; k < poses.size(); ++k) {
            s << "<key id=\"" << k << "\" time=\"" << poses[k].time << "\">\n";
            for (int b = 0; b < boneCount; ++b) {
                s << "<bone_ref id=\"" << b << "\"";
                // The root's -1 is no bone id, so the hip is written without a parent.
                if (bones[b].parent >= 0)
                    s << " parent=\"" << bones[b].parent << "\"";
                s << " timeline=\"" << b << "\" key=\"" << k << "\"/>\n";
            }
            // The tail's own entry: segment 0 follows tail_root, segment 1 tail_tip; drawn behind all.
            s << "<bone_ref id=\"" << boneCount << "\" skin_type=\"0\" timeline=\"" << boneCount + spriteCount
              << "\" key=\"" << k << "\"><parent><i s=\"0\" p=\"7\"/><i s=\"1\" p=\"8\"/></parent></bone_ref>\n";
            for (int segment = 0; segment < 2; ++segment)
                s << "<object_ref id=\"" << segment << "\" skin=\"" << boneCount << "\" s=\"" << segment
                  << "\" z_index=\"" << segment << "\"/>\n";
            // The tail's two segments hold ids and z_index 0 and 1, so sprites start at 2. The
            // face, sprite 4, gets id 6 and timeline 13.
            for (int i = 0; i < spriteCount; ++i)
                s << "<object_ref id=\"" << i + 2 << "\" parent=\"" << sprites[i].bone << "\" timeline=\"" << boneCount + i
                  << "\" key=\"" << k << "\" z_index=\"" << i + 2 << "\"/>\n";
            s << "</key>\n";
        }
        s << "</mainline>\n";
        for (int b = 0; b < boneCount; ++b) {
            s << "<timeline id=\"" << b << "\" obj=\"" << b << "\" name=\"" << bones[b].name << "\" object_type=\"bone\">\n";
            for (int k = 0; k < poses.size(); ++k) {
                // The hip and the two tail bones keep their fixed angle; the rest read the pose,
                // the spine as angles[0]. Without the posedBones test bone 7 would read angles[6],
                // past the end of the array.
                const double angle = b == 0 || b >= posedBones ? bones[b].angle : poses[k].angles[b - 1];
                // Negative angles are written as their positive equal: -28 becomes 332.
                s << "<key id=\"" << k << "\" time=\"" << poses[k].time << "\"><bone x=\"" << bones[b].x << "\" y=\""
                  << (b == 0 ? bones[b].y + poses[k].hipY : bones[b].y) << "\" angle=\"" << (angle < 0 ? angle + 360 : angle)
                  << "\"/></key>\n";
            }
            s << "</timeline>\n";
        }
        // A sprite's place and angle are the same in every key; it moves only with its bone.
        for (int i = 0; i < spriteCount; ++i) {
            s << "<timeline id=\"" << boneCount + i << "\" name=\"" << sprites[i].name << "\">\n";
            for (int k = 0; k < poses.size(); ++k)
                s << "<key id=\"" << k << "\" time=\"" << poses[k].time << "\"><object folder=\"0\" file=\""
                  << sprites[i].file << "\" x=\"" << sprites[i].x << "\" y=\"" << sprites[i].y << "\" angle=\"0\"/></key>\n";
            s << "</timeline>\n";
        }
        s << "<timeline id=\"" << boneCount + spriteCount << "\" obj=\"" << tailObject
          << "\" name=\"tail\" object_type=\"skin\">\n";
        // The mesh is repeated unchanged in each key, so the tail's movement comes from its bones
        // alone.
        for (int k = 0; k < poses.size(); ++k)
            s << "<key id=\"" << k << "\" time=\"" << poses[k].time << "\"><object folder=\"0\" file=\"4\">" << mesh
              << "</object></key>\n";
        s << "</timeline>\n";
        // The second step falls at 500, halfway through the walk, where the legs have swapped the
        // angles they had at 0.
        if (steps)
            s << "<soundline id=\"0\" name=\"footsteps\">\n<key id=\"0\"><object folder=\"1\" file=\"0\"/></key>\n"
                 "<key id=\"1\" time=\"500\"><object folder=\"1\" file=\"0\"/></key>\n</soundline>\n";
        s << "</animation>\n";
    };
    // Angles of spine, neck, arm_front, arm_back, leg_front, leg_back.
    animation(0, "walk", 1000,
              {{0, 0, {-4, 4, -28, 28, 26, -26}},
               {250, 5, {-2, 2, 0, 0, 0, 0}},
               {500, 0, {-4, 4, 28, -28, -26, 26}},
               {750, 5, {-2, 2, 0, 0, 0, 0}}},
              true);
    // The second pose lowers the hip by 2, from 64 to 62, while the legs keep their angles; no
    // footsteps are written.
    animation(1, "idle", 2000, {{0, 0, {0, 0, -6, 6, 2, -2}}, {1000, -2, {3, -5, -10, 10, 2, -2}}}, false);
    s << "</entity>\n</kelvane_data>\n";
    s.flush();
    QFile file(out + "/walker.kelx");
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // UTF-8 matches the encoding declared in the text's first line.
    file.write(text.toUtf8());
    return 0;
}
