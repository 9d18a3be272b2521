#pragma once
// Controls shared by the four windows.
#include <QLabel>
#include <QPushButton>

#include <initializer_list>

namespace kadrix {

// A push button as the windows use it: never a default button, and Enter clicks it while it has
// the keyboard focus and no Shift, Ctrl or Alt is held.
class TButton : public QPushButton {
    Q_OBJECT
public:
    TButton(const QString& caption, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A TButton named `name` at its designed place in `window`.
QPushButton* AddButton(QWidget* window, const char* name, const QString& caption, int left, int top,
                       int width, int height);

// A label named `name` at its designed place, sized to its caption and at least 13 pixels high.
QLabel* AddLabel(QWidget* window, const QString& name, const QString& caption, int left, int top);

// Tab moves through the controls in this order.
void SetTabOrder(std::initializer_list<QWidget*> order);

} // namespace kadrix
