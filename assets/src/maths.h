// The one spelling of pi that the pictures and the synthesizer share.
#pragma once

constexpr float kPi = 3.14159265f;
