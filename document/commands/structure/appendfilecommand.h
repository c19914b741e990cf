#ifndef APPENDFILECOMMAND_H
#define APPENDFILECOMMAND_H

#include <QPointer>
#include <QString>

#include "document/commands/addremovecommand.h"
#include "model/address.h"

class File;
class KelxData;

// Lists a picture of the project folder that the project does not list yet
// (as KelxData::file(name, true) does), and takes it off the list again. The
// file stays the same object while it is off the list, so keys that point at
// it find it again on redo. Nothing when the project lists the name already.
class AppendFileCommand : public AddRemoveCommand
{
public:
    AppendFileCommand(KelxData* document, const QString& name);
    ~AppendFileCommand() override;

private:
    // The file the command listed; null when it listed none or it is gone.
    File* file() const;
    void insert() override;
    void takeOut() override;

    QPointer<KelxData> document;
    QString name;
    bool tried = false;
    // The file listed, registered with it so it reads null once it dies.
    AddressWrapper listed;
    // The folder it was taken out of, and whether the command holds the file.
    AddressWrapper folder;
    bool holding = false;
};

#endif
