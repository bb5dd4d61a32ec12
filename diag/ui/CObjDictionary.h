// The object-dictionary page: reads and writes single object-dictionary entries of the drive.
#pragma once

#include "CPage.h"

class DriveSession;
struct AppSettings;

class CObjDictionary : public CPage
{
    Q_OBJECT

public:
    CObjDictionary(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);
};
