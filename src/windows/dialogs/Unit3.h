// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about dialog: the program's name and version, and two links.
#include "windows/controls/form_controls.h"
#include "windows/ui_services.h"

class QLabel;
class QPushButton;

namespace kadrix {

// The author's home page and e-mail address.
extern const QString kHomePageUrl;
extern const QString kAuthorEmail;

class TForm3 : public TFormDialog {
    Q_OBJECT
public:
    explicit TForm3(TUiServices& ui, QWidget* parent = nullptr);

    void Label3Click();
    void Label4Click();
    void Button1Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* AddLabel(const char* name, const QString& text, int left, int top, int width, int height);

    TUiServices& m_ui;
    QLabel* m_pressedLabel = nullptr;   // the link label the left button went down on
};

} // namespace kadrix
