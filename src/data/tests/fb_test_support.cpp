/*
 * Builds embedded SYSDBA attach options and creates each TestDb's database inside its own
 * temporary folder with 8192-byte pages.
 */
#include "fb_test_support.h"

namespace ruvato::data::fb::test {

AttachOptions EmbeddedOptions() {
    return AttachOptions().user("SYSDBA").embedded(true);
}

TestDb::TestDb() : path_(dir_.file("test.fdb")) {
    att_ = Create(path_, AttachOptions(EmbeddedOptions()).pageSize(8192));
}

}  // namespace ruvato::data::fb::test
