// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number box: a spin box from 1 to 255 that keeps whatever the user typed on screen.
#include <QSpinBox>

#include <functional>

namespace kadrix {

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    static constexpr int kMinValue = 1;
    static constexpr int kMaxValue = 255;

    // `beep` is called for every typed character the box refuses.
    explicit TSpinEdit(std::function<void()> beep, QWidget* parent = nullptr);

    // What the box reads now: the typed number, even outside 1..255; 1 when the text is not a
    // number.
    int Value() const;
    // Shows the value brought into 1..255.
    void SetValue(int value);

    // The value a text reads as (1 when it is not a decimal number).
    static int ReadsAs(const QString& text);
    static int Clamp(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& text, int& pos) const override;

protected:
    int valueFromText(const QString& text) const override;
    QString textFromValue(int value) const override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool IsTypeable(QChar character) const;

    std::function<void()> m_beep;
};

} // namespace kadrix
