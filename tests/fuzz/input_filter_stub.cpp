// The stroke script's reader is built for fuzzing without the platform library, which holds these; the
// fuzz target only parses scripts, so it never opens or closes a filter.
#include "platform/input_filter.h"

InputFilter::~InputFilter() = default;

void InputFilter::setTakenDevices(const QStringList&) { }
