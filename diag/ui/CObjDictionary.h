// The object-dictionary page: reads and writes single object-dictionary entries of the drive.
#pragma once

#include <QWidget>

class CObjDictionary : public QWidget
{
    Q_OBJECT

public:
    explicit CObjDictionary(QWidget* parent = nullptr);
};
