#ifndef FILE_H
#define FILE_H

#include <QIcon>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariant>

#include "document/pictures/filestamp.h"
#include "model/address.h"
#include "model/kelvanemodelitem.h"

class Folder;
class QXmlStreamReader;

// One image or sound file of the project, named relative to the project folder.
class File : public KelvaneModelItem
{
public:
    static int nextUniqueId;

    enum FileType { ImageType = 0, SoundType = 1 };

    // A bare file: the name as given, pivot (0, 1), no image loaded.
    explicit File(const QString& fileName = QString());
    // A project file: the name made relative; an image is loaded from the
    // project folder (the document's when none is given).
    File(QString name, double pivotX, double pivotY, int type, QString projectDirectory, bool loading);
    ~File() override;

    int kelvaneItemType() const override { return FileItem; }
    void clearAllLinksAndChildren() override {}
    void removeChildItem(KelvaneModelItem*) override {}
    int indexOfChild(const KelvaneModelItem*) const override { return -1; }
    void removeLink(KelvaneModelItem*) override {}
    void addLink(KelvaneModelItem*) override {}

    Address address();
    // Makes target what address() gives, in place: no passing copy registers with this file.
    void placeAddress(Address* target);
    Folder* parentFolder() const;
    int id() const { return fileId; }
    void setId(int id);

    static QString removeLeadingSlashes(QString text);
    // Drops leading slashes and a leading project folder (ignoring case).
    void setFileName(QString name);
    // With withDirectory and a document, the project folder in front.
    QString fileName(bool withDirectory) const;
    QString fullPath();
    QString validatePath(QString path);

    int type() const { return fileType; }
    void setType(int type) { fileType = type; }
    bool isImage() const { return fileType == ImageType; }
    // Whether the picture is a frame of a sprite sheet, not a file of its own.
    bool isSheetFrame() const { return !sheetPrefix().isEmpty(); }
    bool isSound() const { return fileType == SoundType; }
    QString typeString() const;

    double defaultPivotX() const { return pivotX; }
    double defaultPivotY() const { return pivotY; }
    void setDefaultPivotX(double x) { pivotX = x; }
    void setDefaultPivotY(double y) { pivotY = y; }
    void setPivotPoint(double x, double y);
    // With viaRedirect, the pivot of the file shown in this one's place when there is one.
    QPointF pivot(bool viaRedirect);

    QSize size() const { return fileSize; }
    void setSize(const QSize& size) { fileSize = size; }
    int flattenedSort() const { return flattenedIndex; }
    void setFlattenedSort(int index) { flattenedIndex = index; }

    // A missing image's placeholder comes at the size recorded when it was
    // found missing, made from the one shared picture when first asked for
    // and taken from the image budget; a large one is the shared picture
    // itself, and one that does not fit is a plain outline. A picture on its
    // way is never waited for: it is pendingPixmap() until it arrives, and
    // the document's loader tells its arrival.
    QPixmap pixmap() const;
    // The size pixmap() stands for: the size judged from the header while the
    // picture is on its way.
    QSize shownSize() const { return picturePending() ? fileSize : pixmap().size(); }
    // Whether the picture is on its way from the document's loader; the file
    // keeps its size meanwhile.
    bool picturePending() const { return awaitedTicket != 0; }
    bool pictureLoaded() const { return placeholderSize.isEmpty() && !loadedPixmap.isNull(); }
    // The loader's ticket of the picture on its way, 0 for none.
    quint64 awaitedPicture() const { return awaitedTicket; }
    void awaitPicture(quint64 ticket) { awaitedTicket = ticket; }
    // The loader's result for path, as the file was when its decode was asked
    // for: a null image leaves the placeholder, with why the file was refused
    // when it is there.
    // What its decode set aside in the image budget (reserved) is given back as the picture is taken.
    void takeDecoded(QImage image, const QString& refusal, const QString& path, const FileStamp& stamp,
                     qint64 reserved = 0);
    // The file as it was when its picture was decoded from it (or failed to
    // be); not there for a picture that came another way.
    const FileStamp& pictureStamp() const { return loadedStamp; }
    // The file as it was when its header was last judged readable: unchanged, it still is.
    void setJudgedReadable(const FileStamp& stamp) { judgedStamp = stamp; }
    // A null pixmap keeps the recorded size.
    void setPixmap(const QPixmap& pixmap);
    // Reloads the image: a sheet frame from its sheet (waiting for the sheet's
    // picture where the document's pictures arrive later), else from disk through
    // the document's loader (only when the file changed since its picture was
    // taken), with the missing-image picture (recorded as missing) when it
    // does not load or is too large to load.
    void refreshPixmapToFile(QString sheetName);
    // The picture of a sheet frame from its sheet as the document's loader brought it (none
    // when it did not load); a frame of a sheet read again meanwhile waits for that read.
    void takeSheetPicture();
    // Whether the image would load; reads its header only.
    bool fileStillValid() const;
    QIcon icon() const;

    // Whether the PNG header says palette-indexed colour.
    static bool checkFileIndexed(QString path);
    // The picture drawn for an image that does not load: 123 x 128, shared.
    static QPixmap missingImagePixmap();
    // Drawn at a file's size while its picture is on its way: one clear pixel, shared.
    static QPixmap pendingPixmap();
    // The size a missing image's placeholder stands in at; empty while an image is loaded.
    QSize placeholderExtent() const { return placeholderSize; }
    // The size a project records for the image: a missing one keeps the size recorded for it.
    QSize recordedSize() const
    {
        if (!placeholderSize.isEmpty())
            return placeholderSize;
        return shownSize();
    }

    // Attributes of an XML "file" element; the reader moves one token on.
    void loadFromStream(QXmlStreamReader* reader);
    void loadFromJson(QMap<QString, QVariant> fileObject);

    // The file shown in this one's place; the file itself without a character map.
    AddressWrapper* charMapTarget() { return &charMapRedirect; }

private:
    QString sheetPrefix() const;
    // The frame's name with its sheet in brackets in front.
    QString sheetFrame(const QString& sheetName) const;
    // Shows the frame from its sheet. Where the pictures arrive later, the sheet's picture is
    // never read here: the frame waits at its size for the read on its way, asked for first
    // when load is set.
    void showSheetFrame(const QString& frame, bool load);
    // setPixmap(), giving back fromReserved bytes of the image budget as the picture is taken.
    void holdPicture(const QPixmap& pixmap, qint64 fromReserved);

    double pivotX = 0.0;
    double pivotY = 1.0;
    QSize fileSize = QSize(123, 128);
    AddressWrapper charMapRedirect;
    int fileType = ImageType;
    int fileId;
    int flattenedIndex = -1;
    QPixmap loadedPixmap;
    FileStamp loadedStamp;
    FileStamp judgedStamp;
    quint64 awaitedTicket = 0;
    // Not empty while the picture is the placeholder at this size.
    QSize placeholderSize;
    // The placeholder picture shown, once asked for.
    mutable QPixmap shownPlaceholder;
    QString name;
};

#endif
