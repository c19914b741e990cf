#include "packing/ui/texturepackererrordialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

TexturePackerErrorDialog::TexturePackerErrorDialog(QWidget* parent, const QString& standardText,
                                                   const QString& errorText)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (standardText.isEmpty() && errorText.isEmpty()) {
        deleteLater();
        return;
    }
    setWindowTitle(QStringLiteral("TexturePacker Errors"));
    resize(374, 333);
    setSizeGripEnabled(false);
    QVBoxLayout* layout = new QVBoxLayout(this);
    QSplitter* splitter = new QSplitter(Qt::Vertical, this);
    auto pane = [splitter](const QString& title, const QString& text, QLabel*& paneLabel, QTextBrowser*& browser) {
        QWidget* holder = new QWidget(splitter);
        QVBoxLayout* box = new QVBoxLayout(holder);
        paneLabel = new QLabel(title, holder);
        browser = new QTextBrowser(holder);
        box->addWidget(paneLabel);
        box->addWidget(browser);
        if (text.isEmpty()) {
            paneLabel->hide();
            browser->hide();
            holder->hide();
        } else {
            browser->setPlainText(text);
        }
    };
    pane(QStringLiteral("TexturePacker standard log:"), standardText, standardLabel, standardBrowser);
    pane(QStringLiteral("TexturePacker error log:"), errorText, errorLabel, errorBrowser);
    standardLabel->setObjectName(QStringLiteral("standardLabel"));
    standardBrowser->setObjectName(QStringLiteral("standardBrowser"));
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    errorBrowser->setObjectName(QStringLiteral("errorBrowser"));
    layout->addWidget(splitter);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttonBox);
}
