// The time text that FormatTimeText gives (no platform calls).
#pragma once

// A time text with room to spare: "Time : " and the calendar text, 32
// characters with its line feed for every four-digit year.
struct TimeText {
  char text[48];
};
