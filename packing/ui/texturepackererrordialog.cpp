/*
 * Fills the log window in one pass: each text goes through the same helper, which fills or hides
 * its pane, and either button role closes the window.
 */
#include "packing/ui/texturepackererrordialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>

TexturePackerErrorDialog::TexturePackerErrorDialog(QWidget* parent, const QString& standardText,
                                                   const QString& errorText)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    if (standardText.isEmpty() && errorText.isEmpty()) {
        // Deletion waits for the event loop, and ui has no widgets on this path.
        deleteLater();
        return;
    }
    ui.setupUi(this);
    const auto fill = [](const QString& text, QWidget* pane, QLabel* paneLabel, QTextBrowser* browser) {
        if (text.isEmpty()) {
            paneLabel->hide();
            browser->hide();
            pane->hide();
        } else {
            // Plain text keeps characters such as < and & in the log from being read as markup.
            browser->setPlainText(text);
        }
    };
    fill(standardText, ui.standardPane, ui.standardLabel, ui.standardBrowser);
    fill(errorText, ui.errorPane, ui.errorLabel, ui.errorBrowser);
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
}
