#include "import/film_import.h"

#include <gtest/gtest.h>
