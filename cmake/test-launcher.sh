#!/bin/sh
# Starts one test program: "test-launcher.sh [VAR=value ...] program [args]".
# Qt draws offscreen unless RUVATO_TEST_QPA_PLATFORM names another platform
# (scripts/screenshots.sh: xcb on a virtual X display).
QT_QPA_PLATFORM=${RUVATO_TEST_QPA_PLATFORM:-offscreen}
export QT_QPA_PLATFORM
exec env "$@"
