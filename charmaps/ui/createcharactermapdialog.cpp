#include "charmaps/ui/createcharactermapdialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "charmaps/ui/charactermaptreeview.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/entity.h"
#include "panels/charactermapdockwidget.h"
#include "panels/fileandspritesheetwidget.h"
#include "panels/fileview.h"
#include "panels/kelvanefilemodel.h"
#include "panels/spritesheetlistview.h"

CreateCharacterMapDialog::CreateCharacterMapDialog(CharacterMapDockWidget* dock) : QDialog(dock)
{
    setObjectName(QStringLiteral("CreateCharacterMapDialog"));
    setWindowTitle(tr("Edit Character Map"));
    resize(511, 734);
    setAttribute(Qt::WA_DeleteOnClose);

    QVBoxLayout* layout = new QVBoxLayout(this);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));

    QWidget* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("layoutWidget"));
    QVBoxLayout* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* nameRow = new QHBoxLayout;
    label = new QLabel(tr("Name:"), left);
    label->setObjectName(QStringLiteral("label"));
    nameLineEdit = new QLineEdit(tr("New Character Map"), left);
    nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    QFont nameFont = nameLineEdit->font();
    nameFont.setPointSize(12);
    nameLineEdit->setFont(nameFont);
    nameRow->addWidget(label);
    nameRow->addWidget(nameLineEdit);
    leftLayout->addLayout(nameRow);
    groupBox = new QGroupBox(tr("Selected File(s)"), left);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    QVBoxLayout* buttons = new QVBoxLayout(groupBox);
    hideButton = new QPushButton(tr("Set Hidden"), groupBox);
    hideButton->setObjectName(QStringLiteral("hideButton"));
    ignoreButton = new QPushButton(tr("Set Ignored"), groupBox);
    ignoreButton->setObjectName(QStringLiteral("ignoreButton"));
    buttons->addWidget(hideButton);
    buttons->addWidget(ignoreButton);
    leftLayout->addWidget(groupBox);
    charMapTreeView = new CharacterMapTreeView(left);
    charMapTreeView->setObjectName(QStringLiteral("charMapTreeView"));
    charMapTreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    leftLayout->addWidget(charMapTreeView);

    QWidget* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("layoutWidget1"));
    QVBoxLayout* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    groupBox_2 = new QGroupBox(right);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    groupBox_2->setMinimumHeight(116);
    QVBoxLayout* hint = new QVBoxLayout(groupBox_2);
    label_2 = new QLabel(tr("<html><body style=\"font-size:10pt\"><p align=\"center\">right click a file below</p>"
                            "<p align=\"center\">to assign it as a replacement file</p>"
                            "<p align=\"center\">to selected file(s) on the left</p></body></html>"),
                         groupBox_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    hint->addWidget(label_2);
    rightLayout->addWidget(groupBox_2);
    fileView = new FileAndSpriteSheetWidget(right);
    fileView->setObjectName(QStringLiteral("fileView"));
    rightLayout->addWidget(fileView);
    layout->addWidget(splitter);

    QHBoxLayout* buttonRow = new QHBoxLayout;
    buttonRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    okButton = new QPushButton(tr("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    buttonRow->addWidget(cancelButton);
    buttonRow->addWidget(okButton);
    layout->addLayout(buttonRow);

    connect(hideButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::on_hideButton_clicked);
    connect(ignoreButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::on_ignoreButton_clicked);
    connect(cancelButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::on_cancelButton_clicked);
    connect(okButton, &QPushButton::clicked, this, &CreateCharacterMapDialog::on_okButton_clicked);

    document = dock ? dock->document : nullptr;
    if (Entity* current = dock ? dock->entity() : nullptr)
        entityId = current->id();
    fileView->fileView->createCharacterMapDialog = this;
    fileView->spriteSheetView->createCharacterMapDialog = this;
    fileView->fileView->setKelxData(document);
    charMapTreeView->setFileModel(fileView->fileView->model());
    charMapTreeView->populateWithFolders(document);
}

CreateCharacterMapDialog::~CreateCharacterMapDialog()
{
    fileView->fileView->createCharacterMapDialog = nullptr;
    fileView->spriteSheetView->createCharacterMapDialog = nullptr;
}

Entity* CreateCharacterMapDialog::entity() const
{
    return document && entityId >= 0 ? document->entityFromId(entityId) : nullptr;
}

void CreateCharacterMapDialog::attemptToReplaceActiveImage(QString name, bool isFolder)
{
    if (!name.isEmpty())
        charMapTreeView->attemptToReplaceActiveImage(name, isFolder);
}

void CreateCharacterMapDialog::on_hideButton_clicked()
{
    charMapTreeView->attemptToHideActiveImages(false);
}

void CreateCharacterMapDialog::on_ignoreButton_clicked()
{
    charMapTreeView->attemptToHideActiveImages(true);
}

void CreateCharacterMapDialog::on_cancelButton_clicked()
{
    close();
}

void CreateCharacterMapDialog::on_okButton_clicked()
{
    Entity* target = entity();
    if (!target) {
        close();
        return;
    }
    QString name = nameLineEdit->text();
    if (name.isEmpty())
        name = QStringLiteral("CharMap");
    CharacterMap map = charMapTreeView->editedMap;
    if (charMapTreeView->editedMapName.isEmpty()) {
        map.name = name;
        target->appendCharMapCommand(map, -1);
    } else {
        // By-name look-ups need one map per name: a name another map has gets a suffix.
        QVector<QString> others = target->charMapNames();
        others.removeOne(charMapTreeView->editedMapName);
        map.name = others.contains(name) ? uniqueName(name, others) : name;
        target->editCharMapCommand(charMapTreeView->editedMapName, map);
    }
    close();
}
