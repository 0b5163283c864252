// Every suite runs inside one application object, as the program does.
#include <gtest/gtest.h>

#include "vcl/Forms.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    vcl::TApplication application;
    application.Initialize();
    return RUN_ALL_TESTS();
}
