#include "export/exportrun.h"

#include <Magick++.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QTime>

#include <algorithm>
#include <limits>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/kelvanegraphicsview.h"
#include "document/kelxdata.h"
#include "document/pictures/imagebudget.h"
#include "document/prompts.h"
#include "document/safefilewriter.h"
#include "document/ui/doubleprogressdialog.h"
#include "export/exporttiming.h"
#include "export/gifframewriter.h"
#include "export/picturewait.h"
#include "export/pngframewriter.h"
#include "export/viewpaintpause.h"
#include "model/animation.h"
#include "model/editorfeedback.h"
#include "model/entity.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("QDialog", text);
}

// Qt 5.15 folds high-quality antialiasing into plain antialiasing.
void setSmoothing(QPainter* painter, bool smooth)
{
    painter->setRenderHint(QPainter::Antialiasing, smooth);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// Closes a progress dialog of our own at the end of a walk, whichever way it ends. It goes
// at once: one left for later would show itself again by its own timer while the outcome
// is told.
struct OwnProgress
{
    QProgressDialog* dialog = nullptr;
    ~OwnProgress() { delete dialog; }
};

}

ExportRun::ExportRun(const ExportSettings& exportSettings, Animation* forAnimation, QWidget* parentWidget)
    : sourceRect(exportSettings.customRect), settings(exportSettings), animation(forAnimation), parent(parentWidget),
      watermark(exportSettings.watermark ? exportSettings.watermarkImage : QImage(), exportSettings.watermarkSize,
                exportSettings.watermarkKeepAspect, exportSettings.watermarkPosition, exportSettings.watermarkOpacity)
{
}

bool ExportRun::startBatch(QWidget* parentWidget, const ExportSettings& exportSettings,
                           const QVector<Animation*>& animations, const QVector<int>& frameCounts,
                           const QVector<int>& intervals)
{
    if (animations.size() != frameCounts.size() || animations.size() != intervals.size())
        return false;
    QVector<Job> jobs;
    for (int i = 0; i < animations.size(); ++i)
        jobs << Job{animations.at(i), frameCounts.at(i), intervals.at(i)};
    ExportRun run(exportSettings, animations.isEmpty() ? nullptr : animations.first(), parentWidget);
    if (!run.inst())
        return false;
    const QString answer = run.askFileName();
    if (answer.isEmpty())
        return false;
    return run.run(baseOf(answer), jobs, true);
}

QString ExportRun::askFileName() const
{
    QString suffix = QStringLiteral("png");
    QString caption;
    switch (settings.fileType) {
    case ExportSettings::Gif:
        suffix = QStringLiteral("gif");
        caption = translated("Choose a file name for the exported gif");
        break;
    case ExportSettings::SpriteSheet:
        caption = translated("Choose a file name for the exported spritesheet");
        break;
    case ExportSettings::NumberedPngs:
        caption = translated("Pick a base file name for the image sequence (filename_000.png, filename_001.png, etc)");
        break;
    }
    return Prompts::instance()->saveFileName(caption, KelvaneSettings::filePath(),
                                             translated("(*.") + suffix + QLatin1Char(')'), nullptr);
}

QString ExportRun::baseOf(const QString& answer)
{
    const QString suffix = QFileInfo(answer).suffix();
    return suffix.isEmpty() ? answer : answer.left(answer.size() - suffix.size() - 1);
}

EntityInstance* ExportRun::instanceFor(Animation* animation)
{
    KelxData* document = animation ? animation->model() : nullptr;
    KelvaneCanvasScene* canvas = document ? EditorContext::mainScene : nullptr;
    return canvas ? canvas->entityInstance(-1) : nullptr;
}

int ExportRun::timeOf(EntityInstance* instance)
{
    return instance ? instance->currentTime(false) : -1;
}

int ExportRun::poseAt(EntityInstance* instance, int ms)
{
    if (!instance)
        return -1;
    KelvaneSettings::SoundMuter mute;
    instance->setCurrentTime(ms, false, false, false, false, KelvaneSettings::updateStamp());
    return timeOf(instance);
}

EntityInstance* ExportRun::inst() const
{
    return instanceFor(animation);
}

KelvaneCanvasScene* ExportRun::scene() const
{
    EntityInstance* instance = inst();
    return instance ? instance->scene() : EditorContext::mainScene;
}

int ExportRun::time() const
{
    return timeOf(inst());
}

int ExportRun::setTime(int ms)
{
    return poseAt(inst(), ms);
}

// Source box

void ExportRun::setBoxToAnimationBoundingBox(Animation* measured, bool reset, int interval)
{
    EntityInstance* instance = inst();
    if (!instance || !measured)
        return;
    const int remembered = time();
    KelvaneCanvasScene* canvas = instance->scene();
    if (!canvas)
        return;
    // The views show none of the sampled poses, only the one put back.
    const ViewPaintPause pause(canvas);
    // At the mainline keys, or every interval ms short of the length.
    const bool keys = settings.keyframesOnly;
    if (!keys && interval <= 0) {
        setTime(remembered);
        return;
    }
    QProgressDialog progress(keys ? translated("Adjusting Bounding Box To Animation ") + measured->name()
                                  : translated("Updating Box To Animation"),
                             translated("Cancel"), 0, keys ? measured->mainlineKeyCount() : measured->length(),
                             parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(100);
    if (reset)
        sourceRect = QRectF();
    for (qint64 step = 0;; ++step) {
        int at = 0;
        if (keys) {
            if (step >= measured->mainlineKeyCount())
                break;
            MainlineKey* key = measured->mainlineKey(int(step));
            at = key ? key->currentTime() : 0;
        } else {
            if (step * interval >= measured->length())
                break;
            at = int(step * interval);
        }
        progress.setValue(keys ? int(step) : at);
        if (progress.wasCanceled()) {
            // A measurement cut short would give a wrong box: the export stops here.
            wasAborted = true;
            break;
        }
        setTime(at);
        sourceRect = sourceRect.united(canvas->kelvaneItemsBoundingRect(true));
    }
    progress.hide();
    setTime(remembered);
}

void ExportRun::setBoxForAnimation(Animation* exported, int interval)
{
    switch (settings.sourceMode) {
    case ExportSettings::TrimToAnimation:
        setBoxToAnimationBoundingBox(exported, true, interval);
        break;
    case ExportSettings::AnimationPreset:
        setBoxToAnimationPreset(exported, interval);
        break;
    default:
        break;
    }
}

void ExportRun::setBoxToAnimationPreset(Animation* measured, int interval)
{
    if (!measured)
        return;
    const QRect box = measured->getExportBox();
    sourceRect = QRectF(box.left(), box.top(), box.right() - box.left() + 1, box.bottom() - box.top() + 1);
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
        setBoxToAnimationBoundingBox(measured, true, interval);
}

void ExportRun::setBoxToCurrentFrameBoundingBox()
{
    EntityInstance* instance = inst();
    if (instance && instance->scene())
        sourceRect = instance->scene()->kelvaneItemsBoundingRect(true);
}

// Rendering a frame

QImage ExportRun::renderFrame(QRectF target, QRectF source, const QColor& background, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return QImage();
    };
    const auto outOfMemory = [&](const QSize& size) {
        return failed(QStringLiteral("Not enough memory for an image of %1 x %2 pixels.")
                          .arg(size.width())
                          .arg(size.height()));
    };
    const bool pixelArt = KelvaneSettings::pixelArtMode;
    if (pixelArt) {
        target = ExportTiming::pixelSnapped(target);
        source = ExportTiming::pixelSnapped(source);
    }
    const QSize size = ExportTiming::renderedSize(target, false);
    KelvaneCanvasScene* canvas = scene();
    // Nothing to draw: no pixels, or no scene.
    if (size.isEmpty() || !canvas)
        return QImage();
    QString reason;
    if (!ExportTiming::imageSizeFits(size.width(), size.height(), &reason))
        return failed(reason);
    QImage image;
    const bool smooth = KelvaneSettings::canvasSmoothSampling;
    if (pixelArt) {
        const QSize pixels = ExportTiming::renderedSize(source, false);
        if (pixels.isEmpty())
            return QImage();
        if (!ExportTiming::imageSizeFits(pixels.width(), pixels.height(), &reason))
            return failed(reason);
        QImage raw(pixels, QImage::Format_ARGB32_Premultiplied);
        if (raw.isNull())
            return outOfMemory(pixels);
        raw.fill(background);
        QPainter painter(&raw);
        canvas->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)), source, Qt::IgnoreAspectRatio);
        painter.end();
        image = raw.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    } else {
        // Drawn by the raster engine whether the canvas is viewed through OpenGL or not, so
        // that an export is the same file either way.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return outOfMemory(size);
        image.fill(background);
        QPainter painter(&image);
        setSmoothing(&painter, smooth);
        canvas->render(&painter, target, source, Qt::IgnoreAspectRatio);
    }
    if (image.isNull())
        return outOfMemory(size);
    watermark.paint(&image);
    return image;
}

QImage ExportRun::exportPngToImage(QRectF target, QRectF source, QColor background, QString* why)
{
    QString reason;
    const QImage image = renderFrame(target, source, background, &reason);
    QImage converted = image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull() && converted.isNull())
        reason = QStringLiteral("Not enough memory for an image of %1 x %2 pixels.")
                     .arg(image.width())
                     .arg(image.height());
    if (why)
        *why = reason;
    return converted;
}

// One animation

bool ExportRun::exportAnim(int columns, int rows, QColor background, int interval, Animation* exported,
                           int frameCount, TwoLevelProgress* progress)
{
    if (stopped() || !exported)
        return false;
    const QRectF remembered = sourceRect;
    setBoxForAnimation(exported, interval);
    if (stopped()) {
        sourceRect = remembered;
        return false;
    }
    const bool pixelArt = KelvaneSettings::pixelArtMode;
    const double widthScale = settings.widthPercent / 100.0, heightScale = settings.heightPercent / 100.0;
    const auto targetFor = [&](const QRectF& box) {
        return QRectF(0, 0, box.width() * widthScale, box.height() * heightScale);
    };

    // A sheet's cells lie as far apart as a frame comes out large.
    const bool sheetMode = settings.fileType == ExportSettings::SpriteSheet;
    const bool gifMode = settings.fileType == ExportSettings::Gif;
    const QSize cell = ExportTiming::cellSize(sourceRect, settings.widthPercent, settings.heightPercent, pixelArt);
    QImage sheet;
    QPainter sheetPainter;
    bool sheetEmpty = false;
    if (sheetMode) {
        QString why;
        if (cell.isEmpty()) {
            sheetEmpty = true;
        } else if (!ExportTiming::sheetSizeFits(qint64(cell.width()) * std::max(1, columns),
                                                qint64(cell.height()) * std::max(1, rows), &why)) {
            fail(QDir::toNativeSeparators(baseFileName + QStringLiteral(".png")) + QStringLiteral(": ") + why);
            sourceRect = remembered;
            return false;
        } else {
            sheet = QImage(cell.width() * std::max(1, columns), cell.height() * std::max(1, rows),
                           QImage::Format_ARGB32_Premultiplied);
            if (sheet.isNull()) {
                fail(QDir::toNativeSeparators(baseFileName + QStringLiteral(".png"))
                     + QStringLiteral(": not enough memory for the sprite sheet"));
                sourceRect = remembered;
                return false;
            }
            sheet.fill(background);
            sheetPainter.begin(&sheet);
            sheetPainter.setCompositionMode(QPainter::CompositionMode_Source);
        }
    }

    // Every output stays in the folder the user chose and is never written through a link.
    const QString folder = QFileInfo(baseFileName).absolutePath();
    const QString gifPath = baseFileName + QStringLiteral(".gif");
    // The compressed GIF frames are held until the end: they get what the image budget has left.
    const qint64 gifBudget = std::max<qint64>(0, ImageBudget::limit() - ImageBudget::used());
    if (gifMode) {
        QString why = SafeFileWriter::destinationProblem(gifPath, folder);
        // Frames measured one by one are checked as they come.
        const int frames = settings.keyframesOnly
            ? exported->mainlineKeyCount()
            : ExportTiming::walkedFrames(exported->length(), interval, frameCount);
        if (why.isEmpty() && settings.sourceMode != ExportSettings::TrimToEachFrame && frames > 0 && !cell.isEmpty()
            && GifFrameWriter::frameFits(cell, &why))
            ExportTiming::gifFits(frames, cell, gifBudget, &why);
        if (!why.isEmpty()) {
            fail(QDir::toNativeSeparators(gifPath) + QStringLiteral(": ") + why);
            sourceRect = remembered;
            return false;
        }
    }

    PngFrameWriter pngs;
    GifFrameWriter gif;
    int walkedEnd = 0;
    int column = 0, row = 0;

    const auto writeFrame = [&](int frame, int start, int end) {
        walkedEnd = end;
        const QRectF target = targetFor(sourceRect);
        if (sheetMode && sheetEmpty) {
            ++skipped;
            return;
        }
        const QString path = sheetMode ? baseFileName + QStringLiteral(".png")
            : gifMode                  ? gifPath
                                       : ExportTiming::frameFileName(baseFileName, frame);
        QString why;
        QImage image = renderFrame(target, sourceRect, background, &why);
        if (image.isNull()) {
            if (why.isEmpty())
                ++skipped;
            else
                fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
            return;
        }
        if (sheetMode) {
            sheetPainter.drawImage(QPoint(column * cell.width(), row * cell.height()), image);
            if (++column >= columns) {
                column = 0;
                ++row;
            }
        } else if (gifMode) {
            if (!gif.addFrame(image, start, &why))
                fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
            else if (gif.heldBytes() > gifBudget)
                fail(QDir::toNativeSeparators(path)
                     + QStringLiteral(": The GIF's %1 frames take more than the %2 an export may hold.")
                           .arg(gif.frameCount())
                           .arg(QLocale::c().formattedDataSize(gifBudget, 1, QLocale::DataSizeTraditionalFormat)));
        } else {
            pngs.write(image, path, folder);
            if (pngs.failed())
                fail(pngs.failure());
        }
    };

    OwnProgress own;
    const bool keyWalk = settings.keyframesOnly;
    if (!progress) {
        own.dialog = new QProgressDialog(translated("Exporting Images..."), translated("Abort Export"), 0,
                                         keyWalk ? exported->mainlineKeyCount() : std::max(0, exported->length()),
                                         parent);
        own.dialog->setWindowModality(Qt::WindowModal);
    }
    const auto canceled = [&](int subValue, int ownValue, bool before) {
        if (before && progress) {
            progress->setSubProgress(subValue);
            if (progress->wasCanceled())
                wasAborted = true;
        }
        if (!before && own.dialog) {
            own.dialog->setValue(ownValue);
            if (own.dialog->wasCanceled())
                wasAborted = true;
        }
        return stopped();
    };

    if (keyWalk) {
        for (int i = 0; i < exported->mainlineKeyCount(); ++i) {
            if (canceled(i, i, true))
                break;
            MainlineKey* key = exported->mainlineKey(i);
            const int at = key ? key->currentTime() : 0;
            setTime(at);
            if (settings.sourceMode == ExportSettings::TrimToEachFrame)
                setBoxToCurrentFrameBoundingBox();
            if (canceled(i, i, false))
                break;
            MainlineKey* next = i + 1 < exported->mainlineKeyCount() ? exported->mainlineKey(i + 1) : nullptr;
            writeFrame(i, at, next ? next->currentTime() : exported->length());
        }
    } else if (interval > 0 && exported->length() > 0 && frameCount > 0) {
        for (int n = 0, t = 0; t < exported->length() && n < frameCount; ++n, t += interval) {
            setTime(t);
            if (canceled(n, t, true))
                break;
            if (settings.sourceMode == ExportSettings::TrimToEachFrame)
                setBoxToCurrentFrameBoundingBox();
            if (canceled(n, t, false))
                break;
            writeFrame(n, t, t + interval);
            if (qint64(t) + interval > std::numeric_limits<int>::max())
                break;
        }
    }

    // What was walked is written, also after an abort, unless a write failed.
    if (!pngs.finish())
        fail(pngs.failure());
    if (sheetMode && sheetPainter.isActive()) {
        sheetPainter.end();
        QString why;
        const QString path = baseFileName + QStringLiteral(".png");
        if (failureText.isEmpty() && !PngFrameWriter::writePng(sheet, path, folder, &why))
            fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
    }
    if (gifMode && failureText.isEmpty()) {
        if (gif.frameCount() == 0) {
            notices << QStringLiteral("No frame to write: ") + QDir::toNativeSeparators(gifPath)
                    + QStringLiteral(" was not made.");
        } else {
            SafeFileWriter file;
            if (!file.openInside(gifPath, folder) || !gif.write(&file, walkedEnd) || !file.commit())
                fail(QDir::toNativeSeparators(gifPath) + QStringLiteral(": ") + file.errorString());
        }
    }
    sourceRect = remembered;
    return !stopped();
}

void ExportRun::fail(const QString& text)
{
    if (failureText.isEmpty())
        failureText = text;
}

// The run

bool ExportRun::run(const QString& base, const QVector<Job>& jobs, bool batch, const QStringList& kelmFiles)
{
    EntityInstance* instance = inst();
    KelvaneCanvasScene* canvas = instance ? instance->scene() : nullptr;
    if (!canvas || (jobs.isEmpty() && !batch))
        return false;
    failureText.clear();
    notices.clear();
    wasAborted = false;
    skipped = 0;
    baseFileName = base;
    // Frames are drawn from the pictures: those on their way come first.
    if (!PictureWait::untilArrived(canvas->model(), parent)) {
        wasAborted = true;
        return false;
    }
    instance = inst();
    canvas = instance ? instance->scene() : nullptr;
    if (!canvas)
        return false;

    const int savedTime = time();
    {
        // The views show none of the export's state or poses; they paint the canvas as it is
        // put back, once, however the run ends.
        const ViewPaintPause pause(canvas);
        // No onion-skin ghost may show in a frame.
        const int onionBefore = instance->onionBefore, onionAfter = instance->onionAfter;
        instance->onionBefore = instance->onionAfter = 0;
        while (instance->onionSkinCount() > 0)
            instance->deleteOnion(-1);
        canvas->clearUnusedProxys();

        QColor fill(Qt::transparent);
        if (settings.fillBackground) {
            for (QGraphicsView* view : canvas->views()) {
                if (qobject_cast<KelvaneGraphicsView*>(view)) {
                    fill = view->backgroundBrush().color();
                    break;
                }
            }
        }
        const QBrush savedBrush = canvas->backgroundBrush();
        canvas->setBackgroundBrush(QBrush(Qt::NoBrush));
        canvas->clearSelection();
        const bool savedBones = canvas->showBones;
        canvas->showBones = false;
        canvas->renderingImage = true;
        const QStringList arguments = QCoreApplication::arguments();
        Magick::InitializeMagick(arguments.isEmpty() ? nullptr : arguments.first().toUtf8().constData());

        if (!batch) {
            const Job& job = jobs.first();
            exportAnim(settings.columns, settings.rows, fill, job.interval, job.animation, job.frameCount, nullptr);
        } else {
            exportBatch(base, jobs, kelmFiles, fill);
        }

        // The canvas as it was; the selection stays cleared.
        if (EntityInstance* shown = inst()) {
            shown->onionBefore = onionBefore;
            shown->onionAfter = onionAfter;
            shown->setOnionSkinToAnimation(QTime::currentTime(), false);
        }
        canvas->clearUnusedProxys();
        canvas->renderingImage = false;
        canvas->showBones = savedBones;
        canvas->setBackgroundBrush(savedBrush);
        setTime(savedTime);
    }

    if (!failureText.isEmpty()) {
        Prompts::instance()->warning(translated("Export failed"),
                                     translated("The export stopped: could not write ") + failureText);
        return false;
    }
    if (skipped > 0)
        notices.prepend(QString::number(skipped)
                        + translated(skipped == 1 ? " frame had nothing to draw and was left out."
                                                  : " frames had nothing to draw and were left out."));
    if (!notices.isEmpty())
        EditorFeedback::current().showStatusMessage(notices.join(QLatin1Char(' ')), 8000);
    if (parent)
        QApplication::alert(parent->window(), 0);
    return !wasAborted;
}

bool ExportRun::exportBatch(const QString& base, const QVector<Job>& jobs, const QStringList& kelmFiles,
                            const QColor& fill)
{
    EntityInstance* mainInstance = inst();
    if (!mainInstance)
        return false;
    Animation* rememberedAnimation = mainInstance->animation();
    Entity* shownEntity = mainInstance->entity();
    const QStringList variations = kelmFiles.isEmpty() ? QStringList{QString()} : kelmFiles;
    const auto show = [&](Animation* shown) { mainInstance->setCurrentAnimation(shown, QTime::currentTime()); };
    const auto entityOf = [](Animation* a) { return a ? a->parentEntity() : nullptr; };

    // Which animations each stack file applies to, asked once per run of one entity.
    QVector<QVector<bool>> applies;
    for (const QString& kelm : variations) {
        QVector<bool> applying(jobs.size(), true);
        if (!kelm.isEmpty()) {
            for (int i = 0; i < jobs.size(); ++i) {
                Entity* entity = entityOf(jobs.at(i).animation);
                if (i > 0 && entity == entityOf(jobs.at(i - 1).animation))
                    applying[i] = applying.at(i - 1);
                else
                    applying[i] = entity && entity->checkKelm(kelm);
            }
        }
        applies << applying;
    }
    const QVector<QStringList> names = plannedBatchNames(base, jobs, variations, applies);

    for (int v = 0; v < variations.size(); ++v) {
        if (stopped())
            break;
        const QString& kelm = variations.at(v);
        const QVector<bool>& applying = applies.at(v);
        if (!kelm.isEmpty() && !applying.contains(true))
            continue;
        if (settings.sourceMode == ExportSettings::TrimToAllEntities) {
            sourceRect = QRectF();
            for (int i = 0; i < jobs.size() && !stopped(); ++i) {
                if (!jobs.at(i).animation || !applying.at(i))
                    continue;
                show(jobs.at(i).animation);
                setBoxToAnimationBoundingBox(jobs.at(i).animation, false, jobs.at(i).interval);
            }
            if (stopped())
                break;
        }

        DoubleProgressDialog* progress = new DoubleProgressDialog(parent, QString(), QString(), jobs.size());
        progress->show();
        Entity* last = nullptr;
        Entity* measured = nullptr;
        QVector<int> savedActive;
        QStringList savedPalettes;
        for (int i = 0; i < jobs.size(); ++i) {
            if (progress->wasCanceled())
                wasAborted = true;
            if (stopped())
                break;
            Animation* exported = jobs.at(i).animation;
            if (!exported || !applying.at(i))
                continue;
            progress->setSubText(QStringLiteral("animation: ") + exported->name());
            Entity* entity = exported->parentEntity();
            if (settings.sourceMode == ExportSettings::TrimToEntity && entity != measured) {
                sourceRect = QRectF();
                for (int j = i; j < jobs.size() && !stopped(); ++j) {
                    Animation* next = jobs.at(j).animation;
                    if (!next)
                        continue;
                    if (next->parentEntity() != entity)
                        break;
                    show(next);
                    setBoxToAnimationBoundingBox(next, false, jobs.at(j).interval);
                }
                measured = entity;
                if (stopped())
                    break;
            }
            if (!kelm.isEmpty() && entity != last) {
                if (last) {
                    last->activeCharMaps() = savedActive;
                    last->paletteSwaps = savedPalettes;
                }
                if (entity) {
                    savedActive = entity->activeCharMaps();
                    savedPalettes = entity->paletteSwaps;
                    entity->loadAndApplyKelm(kelm);
                }
            }
            if (!entity)
                continue;
            progress->setOverallText(QStringLiteral("Exporting Entity") + entity->name());
            progress->setOverallProgress(i);
            progress->setSubMaximum(jobs.at(i).frameCount);
            show(exported);
            baseFileName = names.at(v).at(i);
            int columns = settings.columns, rows = settings.rows;
            if (settings.batchFixed == ExportSettings::FixedRows) {
                rows = std::max(1, settings.rows);
                columns = ExportTiming::otherTiles(rows, jobs.at(i).frameCount);
            } else if (settings.batchFixed == ExportSettings::FixedColumns) {
                columns = std::max(1, settings.columns);
                rows = ExportTiming::otherTiles(columns, jobs.at(i).frameCount);
            }
            exportAnim(columns, rows, fill, jobs.at(i).interval, exported, jobs.at(i).frameCount, progress);
            last = entity;
        }
        if (!kelm.isEmpty() && last) {
            last->activeCharMaps() = savedActive;
            last->paletteSwaps = savedPalettes;
            last->applyMaps();
        }
        progress->hide();
        progress->deleteLater();
    }
    baseFileName = base;
    show(rememberedAnimation);
    // The canvas's entity's own maps and palettes in force again, not the last stack's.
    if (!kelmFiles.isEmpty() && shownEntity) {
        shownEntity->applyMaps();
        if (KelxData* document = shownEntity->model())
            document->applyPaletteSwaps(&shownEntity->paletteSwaps, false);
    }
    return !stopped();
}

QVector<QStringList> ExportRun::plannedBatchNames(const QString& base, const QVector<Job>& jobs,
                                                  const QStringList& variations, const QVector<QVector<bool>>& applies)
{
    // Every output of the run, planned together so that names equal after cleaning get
    // numbered instead of overwriting each other.
    QStringList wanted;
    QVector<QPair<int, int>> where;
    for (int v = 0; v < variations.size(); ++v) {
        for (int i = 0; i < jobs.size(); ++i) {
            Animation* exported = jobs.at(i).animation;
            Entity* entity = exported ? exported->parentEntity() : nullptr;
            if (!entity || !applies.at(v).at(i))
                continue;
            wanted << ExportTiming::batchBaseName(base, entity->name(), exported->name(), variations.at(v));
            where << qMakePair(v, i);
        }
    }
    QList<int> renamed;
    const QStringList distinct = ExportTiming::distinctNames(wanted, &renamed);
    QVector<QStringList> names(variations.size());
    for (QStringList& list : names)
        for (int i = 0; i < jobs.size(); ++i)
            list << QString();
    for (int k = 0; k < where.size(); ++k)
        names[where.at(k).first][where.at(k).second] = distinct.at(k);
    for (int k : renamed) {
        Animation* exported = jobs.at(where.at(k).second).animation;
        notices << translated("Two outputs had the same name after cleaning: %1/%2 was written as %3 instead of %4.")
                       .arg(exported->parentEntity()->name(), exported->name(), QFileInfo(distinct.at(k)).fileName(),
                            QFileInfo(wanted.at(k)).fileName());
    }
    return names;
}
