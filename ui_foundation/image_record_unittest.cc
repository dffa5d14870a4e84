/*
 * Tests ImageRecord with real one-pixel pictures made through the Cairo render factory, so frame
 * counts, bitmaps and delays come from ImageInfo itself. Each test sets the image string before
 * the picture and the playback state, because SetImageString drops any picture already set.
 */
#include "ui_foundation/image_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui_foundation/image_info.h"
#include "ui_foundation/render/render_factory_cairo.h"

namespace ui {
namespace {

class ImageRecordTest : public testing::Test {
 protected:
  // A 1x1 picture with one frame per delay (hundredths); a single frame when
  // |delays| is empty.
  std::shared_ptr<ImageInfo> Picture(const std::vector<uint32_t>& delays) {
    DecodedImage decoded;
    decoded.width = 1;
    decoded.height = 1;
    // There is at least one frame, so an empty delay list still gives a picture; frames outnumber
    // delays only in that case.
    decoded.frames.assign(std::max<size_t>(delays.size(), 1), {0xFF000000});
    decoded.frame_delays = delays;
    std::shared_ptr<ImageInfo> info = ImageInfo::FromDecodedImage(decoded, L"pic", &factory_);
    // A non-fatal check, so a failed conversion lets the test go on with a null picture.
    EXPECT_NE(info, nullptr);
    return info;
  }

  RenderFactory_Cairo factory_;
};

TEST_F(ImageRecordTest, SetImageStringStartsFromDefaults) {
  ImageRecord record;
  record.SetImageString(L"file='a.png' fade='9' xtiled='true'");
  record.set_picture(Picture({}));
  record.set_playing(true);
  record.set_current_frame(3);

  // The second string must wipe the fade, tiling, picture, frame and playing flag left by the
  // first; comparing the whole spec with a default one catches any field that survives.
  record.SetImageString(L"b.png");
  EXPECT_EQ(record.image_string(), L"b.png");
  ImageSpec expected;
  expected.file = L"b.png";
  EXPECT_EQ(record.image_spec(), expected);
  EXPECT_EQ(record.picture(), nullptr);
  EXPECT_EQ(record.current_frame(), 0);
  EXPECT_EQ(record.cycle_count(), 0);
  EXPECT_FALSE(record.playing());

  // Pairs without a file keep the whole string as the file name.
  record.SetImageString(L"corner='1,1,1,1'");
  EXPECT_EQ(record.image_spec().file, L"corner='1,1,1,1'");
  EXPECT_EQ(record.image_spec().corner, (platform::RECT{1, 1, 1, 1}));
}

TEST_F(ImageRecordTest, ClearForgetsEverything) {
  ImageRecord record;
  record.SetImageString(L"file='a.png' dest='1,2,3,4'");
  record.set_picture(Picture({}));
  record.Clear();
  EXPECT_EQ(record.image_string(), L"");
  EXPECT_EQ(record.image_spec(), ImageSpec());
  EXPECT_EQ(record.picture(), nullptr);
  EXPECT_EQ(record.CurrentBitmap(), nullptr);
}

TEST_F(ImageRecordTest, CurrentFrameDelayClampsShortDelays) {
  struct Case {
    uint32_t hundredths;
    uint32_t ms;
  };
  // 0 to 2 hundredths are under 30 ms and so show for 100 ms; 3 is 30 ms, the start of the 50 ms
  // band; 6 is 60 ms, the first value shown as is.
  const Case cases[] = {{0, 100}, {1, 100}, {2, 100}, {3, 50},    {4, 50},
                        {5, 50},  {6, 60},  {10, 100}, {250, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hundredths);
    ImageRecord record;
    record.SetImageString(L"a.gif");
    // Frame 0 gets a delay of 7 and frame 1 carries the case's delay, so the check also proves the
    // current index is used rather than the first entry.
    record.set_picture(Picture({7, c.hundredths}));
    record.set_current_frame(1);
    EXPECT_EQ(record.CurrentFrameDelay(), c.ms);
  }
}

TEST_F(ImageRecordTest, CurrentFrameDelayIsZeroWithoutADelay) {
  ImageRecord record;
  record.SetImageString(L"a.gif");
  EXPECT_EQ(record.CurrentFrameDelay(), 0u);  // No picture.
  record.set_picture(Picture({}));
  EXPECT_EQ(record.CurrentFrameDelay(), 0u);  // A single frame has no delays.
  record.set_picture(Picture({2, 4, 10}));
  // Frame 0's delay of 2 hundredths is 20 ms, under 30, so 100 ms.
  EXPECT_EQ(record.CurrentFrameDelay(), 100u);
  // Index 3 equals the frame count of three, one past the last frame.
  record.set_current_frame(3);
  EXPECT_EQ(record.CurrentFrameDelay(), 0u);  // Past the last frame.
  EXPECT_EQ(record.CurrentBitmap(), nullptr);
  record.set_current_frame(-1);
  EXPECT_EQ(record.CurrentFrameDelay(), 0u);
  EXPECT_EQ(record.CurrentBitmap(), nullptr);
}

TEST_F(ImageRecordTest, AdvanceFrameWrapsAndCountsCycles) {
  ImageRecord record;
  record.SetImageString(L"file='a.gif' playcount='2'");
  std::shared_ptr<ImageInfo> picture = Picture({2, 4, 10});
  record.set_picture(picture);
  std::vector<uint32_t> delays;
  std::vector<IBitmap*> bitmaps;
  std::vector<bool> go_on;
  // Six steps over three frames make two full cycles; ContinuePlay is read after each advance, so
  // it turns false only once the second wrap brings the cycle count to the play count of 2.
  for (int step = 0; step < 6; ++step) {
    delays.push_back(record.CurrentFrameDelay());
    bitmaps.push_back(record.CurrentBitmap());
    record.AdvanceFrame();
    go_on.push_back(record.ContinuePlay());
  }
  // Delays of 2, 4 and 10 hundredths map to 100, 50 and 100 ms, repeated for the second cycle.
  EXPECT_EQ(delays, (std::vector<uint32_t>{100, 50, 100, 100, 50, 100}));
  EXPECT_EQ(bitmaps, (std::vector<IBitmap*>{picture->Frame(0), picture->Frame(1),
                                            picture->Frame(2), picture->Frame(0),
                                            picture->Frame(1), picture->Frame(2)}));
  EXPECT_EQ(go_on, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(record.cycle_count(), 2);
  // The final advance wrapped back to frame 0, and the count stops at 2.
  EXPECT_EQ(record.current_frame(), 0);
}

TEST_F(ImageRecordTest, ContinuePlayFollowsThePlayCount) {
  struct Case {
    const wchar_t* text;
    bool playing;
    int cycles;
    bool expected;
  };
  // The first case names no playcount, so the default of -1 applies.
  const Case cases[] = {
      {L"a.gif", false, 100, true},                     // -1: forever.
      {L"file='a.gif' playcount='-5'", false, 3, true},
      {L"file='a.gif' playcount='0'", true, 9, true},   // 0: while playing.
      {L"file='a.gif' playcount='0'", false, 0, false},
      {L"file='a.gif' playcount='1'", true, 0, true},
      {L"file='a.gif' playcount='1'", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.text) << " cycles " << c.cycles);
    ImageRecord record;
    record.SetImageString(c.text);
    record.set_picture(Picture({}));  // One frame: each advance is a cycle.
    record.set_playing(c.playing);
    for (int i = 0; i < c.cycles; ++i)
      record.AdvanceFrame();
    // With a single frame, each advance wraps, so the cycle count equals the number of advances.
    EXPECT_EQ(record.cycle_count(), c.cycles);
    EXPECT_EQ(record.ContinuePlay(), c.expected);
  }
}

}  // namespace
}  // namespace ui
