#include "CObjDictionary.h"

CObjDictionary::CObjDictionary(DriveSession&, const AppSettings&, QWidget* parent) : CPage(parent) {}
