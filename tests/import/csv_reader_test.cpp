#include "import/csv_reader.h"

#include <gtest/gtest.h>
