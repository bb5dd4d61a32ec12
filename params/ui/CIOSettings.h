// The IO function editor: a small panel over the parameter list that shows an IO function register's
// value in hexadecimal beside its function, filter time and contact, keeps the four in step, and on OK
// hands the value back to the list (WM_SET_ROW_VALUE).
#pragma once

#include "IoFunctionValue.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>

class CIOSettings : public QFrame
{
    Q_OBJECT

public:
    explicit CIOSettings(QWidget* parent = nullptr);

    // Shows the row's parameter with the function list of its kind (its name holds "SI" or "SO") in the
    // drive type's layout, and takes the value.
    void Open(int row, uint16_t address, const QString& name, const IoFunctionLayout& layout, int32_t value);
    // Shows the value in the hexadecimal box and selects the entries it names (a function code that no
    // entry names as an entry "unknown function (code N)"); the function list takes the focus.
    void SetIoValue(int32_t value);

    int32_t Value() const { return int32_t(m_value); }
    int Row() const { return m_row; }
    uint16_t Address() const { return m_address; }

signals:
    // OK: the row's new value; the address rides along for the receiver's checks.
    void WM_SET_ROW_VALUE(int row, uint16_t address, int32_t value);

protected:
    // Enter is OK and Escape Cancel; neither reaches the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetUpControls();
    void LayOut();
    void ShowParameter(const QString& name, const IoFunctionLayout& layout);
    void FollowValue();
    void OnHexTextChanged(const QString& text);
    void OnSelectorChanged();
    void OnOk();

    uint32_t m_value = 0;
    QStringList m_functions; // the drive type's entries for the parameter
    IoFunctionChoice m_choice;
    int m_row = -1;
    uint16_t m_address = 0;

    QLabel m_nameLabel;
    QLabel m_name;
    QLabel m_valueLabel;
    QLineEdit m_hexBox;
    QLabel m_functionLabel;
    QComboBox m_functionList;
    QLabel m_filterLabel;
    QComboBox m_filterList;
    QRadioButton m_aContact;
    QRadioButton m_bContact;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};
