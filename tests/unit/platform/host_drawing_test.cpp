// The rules behind what the Win32 host draws itself: where a button's
// picture and caption go, how much of a progress bar is filled, where a
// picture sits, the "#id:TYPE" resource names, frame delays, the colour
// behind a control, and the pixel work of pictures made by the program and
// of disabled pictures.
#include "platform/host_drawing.h"

#include <gtest/gtest.h>

#include <climits>

namespace nyx::drawing {

// gtest prints a Box that fails a comparison through this overload, as its left, top, right and
// bottom edges in that order.
void PrintTo(const Box& b, std::ostream* os) {
  *os << "{" << b.left << "," << b.top << "," << b.right << "," << b.bottom << "}";
}

namespace {

using ui::PicturePlace;

// One layout case for LayOutFace: the face to lay out in, the picture and caption sizes, the
// picture's side, and the boxes expected back; what names the case in messages and in the
// generated test name.
struct FaceCase {
  const char* what;
  Box face;
  Extent picture;
  Extent caption;
  PicturePlace place;
  Box wantPicture;
  Box wantCaption;
};

// A failing parameter is shown by its name alone, not by gtest's byte dump of the struct.
void PrintTo(const FaceCase& c, std::ostream* os) { *os << c.what; }

class LayOutFaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(LayOutFaceTest, PlacesPictureAndCaption) {
  const FaceCase& c = GetParam();
  // The last argument is the gap of 5 pixels between picture and caption; every expected box in
  // the table below is worked out with it.
  const FaceLayout got = LayOutFace(c.face, c.picture, c.caption, c.place, 5);
  EXPECT_EQ(got.picture, c.wantPicture) << c.what;
  EXPECT_EQ(got.caption, c.wantCaption) << c.what;
}

// "right" swaps the order: caption 19..59, then picture 59 + 5 = 64..80. With no picture the
// caption alone is centred, no gap taken: 10 + (100 - 40) / 2 = 40. With no caption the picture is
// centred at (100 - 16) / 2 = 42 and the empty caption sits at the pair's start, halfway down at
// 15. A 300-wide caption is cut to 100 - 16 - 5 = 79. In the low face (20 - 34) / 2 = -7 becomes
// 0, so the caption runs past the bottom to 34. Halves round down, 8.5 to 8.
INSTANTIATE_TEST_SUITE_P(Places, LayOutFaceTest,
                         ::testing::Values(
                             // 16 + 5 + 40 = 61 pixels wide, centred in 100: from 19.
                             FaceCase{"left",
                                      {0, 0, 100, 30},
                                      {16, 16},
                                      {40, 13},
                                      PicturePlace::Left,
                                      {19, 7, 35, 23},
                                      {40, 8, 80, 21}},
                             FaceCase{"right",
                                      {0, 0, 100, 30},
                                      {16, 16},
                                      {40, 13},
                                      PicturePlace::Right,
                                      {64, 7, 80, 23},
                                      {19, 8, 59, 21}},
                             // 16 + 5 + 13 = 34 pixels high, centred in 50: from 8.
                             FaceCase{"above",
                                      {0, 0, 80, 50},
                                      {16, 16},
                                      {30, 13},
                                      PicturePlace::Above,
                                      {32, 8, 48, 24},
                                      {25, 29, 55, 42}},
                             FaceCase{"no picture",
                                      {10, 10, 110, 40},
                                      {0, 0},
                                      {40, 13},
                                      PicturePlace::Left,
                                      {0, 0, 0, 0},
                                      {40, 18, 80, 31}},
                             FaceCase{"picture only",
                                      {0, 0, 100, 30},
                                      {16, 16},
                                      {0, 0},
                                      PicturePlace::Right,
                                      {42, 7, 58, 23},
                                      {42, 15, 42, 15}},
                             // A caption wider than the room left beside the picture is cut to it,
                             // and the pair starts at the face's edge instead of left of it.
                             FaceCase{"wide caption",
                                      {0, 0, 100, 30},
                                      {16, 16},
                                      {300, 13},
                                      PicturePlace::Left,
                                      {0, 7, 16, 23},
                                      {21, 8, 100, 21}},
                             // A face lower than picture and caption keeps the picture's top in it.
                             FaceCase{"low face",
                                      {0, 0, 80, 20},
                                      {16, 16},
                                      {30, 13},
                                      PicturePlace::Above,
                                      {32, 0, 48, 16},
                                      {25, 21, 55, 34}}),
                         [](const ::testing::TestParamInfo<FaceCase>& info) {
                           // gtest accepts only letters, digits and underscores in parameter
                           // names, so spaces in the case name become underscores.
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// Beside the picture the caption gets the face width less picture and gap, 100 - 16 - 5 = 79;
// above it, the full 100; with no picture no gap is taken; a face of 10 leaves 10 - 21 below zero,
// which comes back as 0.
TEST(CaptionWidthLimitTest, LeavesRoomForThePictureBesideButNotAbove) {
  const Box face{0, 0, 100, 30};
  EXPECT_EQ(CaptionWidthLimit(face, 16, PicturePlace::Left, 5), 79);
  EXPECT_EQ(CaptionWidthLimit(face, 16, PicturePlace::Right, 5), 79);
  EXPECT_EQ(CaptionWidthLimit(face, 16, PicturePlace::Above, 5), 100);
  EXPECT_EQ(CaptionWidthLimit(face, 0, PicturePlace::Left, 5), 100);
  EXPECT_EQ(CaptionWidthLimit({0, 0, 10, 30}, 16, PicturePlace::Left, 5), 0);
}

// The fill is value * track / maximum rounded down and held within 0..track: 45 of 100 in 200 is
// 90, 1 of 3 in 100 is 33, 150 of 100 stops at 200, and a maximum of zero or below gives 0.
// INT_MAX * 1000 does not fit an int, yet INT_MAX - 1 of INT_MAX must still come out as 999.
TEST(FilledWidthTest, ClampsTheValueAndNeverDividesByZero) {
  struct Case {
    int value, maximum, track, want;
  } cases[] = {
      {45, 100, 200, 90},
      {100, 100, 200, 200},
      {150, 100, 200, 200},
      {-5, 100, 200, 0},
      {50, 0, 200, 0},
      {50, -10, 200, 0},
      {1, 3, 100, 33},
      {INT_MAX, INT_MAX, 1000, 1000},
      {INT_MAX - 1, INT_MAX, 1000, 999},
      {50, 100, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilledWidth(c.value, c.maximum, c.track), c.want)
        << c.value << " of " << c.maximum << " in " << c.track;
}

// Chunks of 8 with gaps of 2 start at the track's left, 2, and step by 10: 2..10, 12..20, 22..30,
// 32..40, 42..50; the fill ends at 2 + 45 = 47, so the fifth is cut to 42..47 and no sixth begins.
TEST(ChunksTest, CutsTheLastChunkWhereTheFillEnds) {
  const Box track{2, 1, 102, 11};
  const std::vector<Box> chunks = Chunks(track, 45, 8, 2);
  ASSERT_EQ(chunks.size(), 5u);
  EXPECT_EQ(chunks[0], (Box{2, 1, 10, 11}));
  EXPECT_EQ(chunks[1], (Box{12, 1, 20, 11}));
  EXPECT_EQ(chunks[4], (Box{42, 1, 47, 11}));
}

// A chunk size of 0 draws the fill as one box; a fill of 0 or less gives no boxes; a fill of 500
// is held to the 100-wide track, so ten chunks of 10 with no gap end exactly at its right edge.
TEST(ChunksTest, OneBlockWithoutChunkSizeNothingWithoutFillAndNeverPastTheTrack) {
  const Box track{0, 0, 100, 10};
  EXPECT_EQ(Chunks(track, 45, 0, 2), (std::vector<Box>{{0, 0, 45, 10}}));
  EXPECT_TRUE(Chunks(track, 0, 8, 2).empty());
  EXPECT_TRUE(Chunks(track, -3, 8, 2).empty());
  const std::vector<Box> full = Chunks(track, 500, 10, 0);
  ASSERT_EQ(full.size(), 10u);
  EXPECT_EQ(full.back().right, 100);
}

// Unstretched sizes count at 96 dots per inch and scale by dpi / 96: at 96, 40 by 20 centred in
// the 100 by 50 area from (10, 10) starts at (40, 25); at 144 it grows to 60 by 30 and starts at
// (10 + 20, 10 + 10) = (30, 20). Stretched, the dpi plays no part.
TEST(PlacePictureTest, StretchedFillsElseCentredAtItsSizeForTheDpi) {
  const Box area{10, 10, 110, 60};
  EXPECT_EQ(PlacePicture(area, {40, 20}, true, 144), area);
  EXPECT_EQ(PlacePicture(area, {40, 20}, false, 96), (Box{40, 25, 80, 45}));
  EXPECT_EQ(PlacePicture(area, {40, 20}, false, 144), (Box{30, 20, 90, 50}));
  // Larger than its area: centred all the same, sticking out on each side.
  EXPECT_EQ(PlacePicture({0, 0, 20, 20}, {40, 40}, false, 96), (Box{-10, -10, 30, 30}));
}

// A reference is '#', a decimal id from 1 to 65535, ':' and a non-empty type. The rejected names
// cover a plain name, an empty or absent id, no type, no colon, a letter in the id, id 0, one past
// 65535, a number too large for 32 bits, and a space after '#'.
TEST(ParseResourceRefTest, ReadsIdAndTypeAndRejectsEverythingElse) {
  const auto ref = ParseResourceRef("#14:WIZARD2IMAGE");
  ASSERT_TRUE(ref.has_value());
  EXPECT_EQ(ref->id, 14);
  EXPECT_EQ(ref->type, "WIZARD2IMAGE");
  EXPECT_EQ(ParseResourceRef("#65535:A")->id, 65535);
  for (const char* name : {"MODERN05", "", "#", "#:X", "#14:", "#14", "14:X", "#1a:X", "#0:X",
                           "#65536:X", "#99999999999:X", "# 14:X"})
    EXPECT_FALSE(ParseResourceRef(name).has_value()) << name;
}

// The delay counts tens of milliseconds, 12 giving 120; 0 and 1 are played as 100 ms while 2 stays
// 20; the largest 32-bit count, which times ten would not fit 32 bits, is held to 600000 ms.
TEST(FrameDelayMsTest, TooShortDelaysPlayAt100MsAndHugeOnesAreCapped) {
  EXPECT_EQ(FrameDelayMs(0), 100);
  EXPECT_EQ(FrameDelayMs(1), 100);
  EXPECT_EQ(FrameDelayMs(2), 20);
  EXPECT_EQ(FrameDelayMs(12), 120);
  EXPECT_EQ(FrameDelayMs(0xFFFFFFFFu), 600000);
}

// A shape control whose back colour is the fill BackgroundUnder looks at; visible unless asked
// otherwise.
ui::Control Shape(ui::Rect r, ui::Colour fill, bool visible = true) {
  ui::Control c{"Shape", ui::ControlKind::Shape};
  c.rect = r;
  c.backColour = fill;
  c.visible = visible;
  return c;
}

ui::Control Label(ui::Rect r) {
  ui::Control c{"Label", ui::ControlKind::Label};
  c.rect = r;
  return c;
}

// Controls are in drawing order, so only shapes before the asked index count; of those that are
// visible, filled and hold the control's centre, the last wins, else the form's colour. Control 8
// has centre (1550, 1550), inside only the unfilled shape 6 and the hidden shape 7, so it gets the
// form's colour, as does an index past the list.
TEST(BackgroundUnderTest, TakesTheLastVisibleFilledShapeUnderTheControlsCentre) {
  const ui::Colour white = ui::Rgb(255, 255, 255);
  const ui::Colour blue = ui::Rgb(0, 0, 255);
  ui::Form f;
  f.backColour = ui::Rgb(1, 2, 3);
  f.controls = {Label({100, 100, 200, 200}),       // 0: before the shapes
                Shape({0, 0, 1000, 1000}, white),  // 1
                Label({100, 100, 200, 200}),       // 2: on the white shape
                Shape({0, 0, 500, 500}, blue),     // 3
                Label({100, 100, 200, 200}),       // 4: on the blue one above it
                Label({900, 900, 400, 400}),       // 5: centre (1100, 1100) outside both
                Shape({0, 0, 2000, 2000}, ui::kDefaultColour),  // 6: a frame, not filled
                Shape({0, 0, 2000, 2000}, blue, false),         // 7: hidden
                Label({1500, 1500, 100, 100})};                 // 8
  EXPECT_EQ(BackgroundUnder(f, 0), f.backColour);
  EXPECT_EQ(BackgroundUnder(f, 2), white);
  EXPECT_EQ(BackgroundUnder(f, 4), blue);
  EXPECT_EQ(BackgroundUnder(f, 5), f.backColour);
  EXPECT_EQ(BackgroundUnder(f, 8), f.backColour);
  EXPECT_EQ(BackgroundUnder(f, 99), f.backColour);
}

// Each RGB triple becomes four bytes: blue, green, red, 0. The bytes must reach width * height *
// 3: five bytes for a 2 by 1 image give nothing, as do width 0 and a negative width however many
// bytes follow.
TEST(ToBgrxTest, SwapsToBlueGreenRedAndRejectsShortImages) {
  ui::RgbImage image;
  image.width = 2;
  image.height = 1;
  image.rgb = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ToBgrx(image), (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 0}));
  image.rgb.pop_back();
  EXPECT_TRUE(ToBgrx(image).empty());
  image.width = 0;
  EXPECT_TRUE(ToBgrx(image).empty());
  image.width = -2;
  image.rgb.assign(100, 0);
  EXPECT_TRUE(ToBgrx(image).empty());
}

// The same picture is drawn on black and on white: a pixel that reads the same on both is fully
// covered, black on one and white on the other is empty, and 128 on black against 255 on white is
// half. The result is premultiplied at half the coverage, 255 to 127 and 128 to 64; buffers of
// different sizes give nothing.
TEST(DisabledPictureTest, GreyAtHalfCoverage) {
  // Pixels: opaque red, transparent, half-covered white.
  const std::vector<uint8_t> onBlack{0, 0, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0};
  const std::vector<uint8_t> onWhite{0, 0, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
  const std::vector<uint8_t> got = DisabledPicture(onBlack, onWhite);
  // Red's lightness 76 becomes 130 (a little lighter), at alpha 127: 65.
  EXPECT_EQ(got, (std::vector<uint8_t>{65, 65, 65, 127, 0, 0, 0, 0, 64, 64, 64, 64}));
  EXPECT_TRUE(DisabledPicture(onBlack, {0, 0, 0, 0}).empty());
}

// Each byte becomes over + under * (255 - alpha) / 255: white under alpha 127 keeps 255 * 128 /
// 255 = 128, plus 65 makes 193. The second row starts 8 bytes on and sits under a fully
// transparent pixel, so it stays, and bytes 4..7, outside the one-pixel row, are left alone.
TEST(BlendOverTest, BlendsPremultipliedPixelsWithinTheStride) {
  // Two rows of one pixel each, 8 bytes apart; the bytes between stay.
  std::vector<uint8_t> under{255, 255, 255, 0, 9, 9, 9, 9, 10, 20, 30, 0};
  const std::vector<uint8_t> over{65, 65, 65, 127, 0, 0, 0, 0};
  BlendOver(under.data(), 8, over.data(), 1, 2);
  EXPECT_EQ(under, (std::vector<uint8_t>{193, 193, 193, 0, 9, 9, 9, 9, 10, 20, 30, 0}));
}

}  // namespace
}  // namespace nyx::drawing
