// The title-block fields in the host program: the tests-only module's search
// by frame definition prints each frame's six fields after its line, read
// from an attribute, loose texts, a multiline text and a text inside the
// frame block.

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FieldsHost : public testsupport::HostRunTest {};

TEST_F(FieldsHost, EachFramesSixFieldsArePrintedAfterItsLine) {
    const std::string log =
        runScripts(testsupport::fixtureDrive("fields") + " --load 'B:\\KX_SearchTest.arx'",
                   "TESTFINDBYDEFINITION\n\n", "choose 0\n", "'F:\\fields.dxf'");
    EXPECT_TRUE(
        inOrder(log, {"Command: TESTFINDBYDEFINITION", "1 FRAME_F 0.000,0.000 841.000,594.000", "A: S-01",
                      "B:", "C: GENERAL[++}PLAN", "D: 2025.01", "E: E1[++}E2", "F: INFO-2"}));
}

} // namespace
