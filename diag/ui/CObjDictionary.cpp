#include "CObjDictionary.h"

CObjDictionary::CObjDictionary(QWidget* parent) : QWidget(parent) {}
