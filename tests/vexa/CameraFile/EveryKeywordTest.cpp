/*
 * Feeds one camera file text through the parser in three ways and compares what comes out. A full
 * parse must give an exact sequence of model calls and an exact printed summary, a header-only
 * parse must report the sections and nothing more, and the public syntax check must refuse or
 * accept files written under the test root. All three start from the same text, so a change to it
 * has to be carried into the expected calls, and a new interface section also into the printed
 * summary and the header-only list.
 */
#include "tests/support/Environment.h"
#include "tests/vexa/CameraFile/ParseFixture.h"

#include "vexa/vexa.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Every keyword that the grammar takes, with settings of other boards in sections of their own.
const char* const kEveryKeyword = R"vcf(CameraFile (6.00) {
   Type (Analog)
   Type (Digital)
   Manufacturer ( Acme  Ltd \) 2 )
   Model (M-
1)
   CreationDate ()
   Description (A camera)
   InterfaceInfo (83XX) {
      Scaling (0)
      QuadratureEncoder (1)
      FrameTimeout (1000)
      AcquisitionWindow (0, 1, 640, 480)
      Lut (Normal) Lut (Inverse) Lut (Log) Lut (InverseLog) Lut (Binary) Lut (InverseBinary)
      LutTransform (0, 1, 2, 64, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
      BinaryThreshold (50)
      BinaryThreshold (10, 20)
      MaxImageSize (640, 480)
      ScanType (Area) ScanType (LineScan)
      BitDepth (8) BitsPerComponent (8) NumComponents (1) NumPhantomComponents (0)
      SlaveAcqMode (Standard) SlaveAcqMode (CSync) SlaveAcqMode (External) SlaveAcqMode (Ext_HV_Synch)
      SlaveAcqMode (Ext_HV_Synch_HLck_Only)
      PixelClockSource (Onboard) PixelClockSource (External) PixelClockSource (Internal_1x)
      PixelClockSource (Internal_2x)
      CSyncSource (Channel0)
      DetectPclk (Yes) HSyncBlanking (No) OnboardClock (40) NonContLineEnables (No) FastRearm (Yes)
      SwapColumns (No) SwapRGB (No) SynchronizeEnables (Yes) DataFpgaControl (12)
      Interlaced (Yes) {
         Current (yes) Mode (Frame) Mode (Field) FirstInSpace (Even) FirstInSpace (Odd) FirstInTime (Next)
         Sequential (Even) Simultaneous (0, 2)
      }
      Interlaced (No)
      Serial { Baud (56000) SerialDisabled (No) DataBits (8) Parity (e) DTR (High) RTS (Low) StopBits (1) TermChars (\r) }
      SignalLevels {
         MasterClock (TTL) PixelClock (RS422, High) DataLines (TTL) EnableA (TTL, Low) EnableB (TTL, High)
         EnableC (RS422, Low) EnableD (TTL, High) CSyncIn (RS422, High) HSyncIn (TTL, Low) VSyncIn (TTL, High)
         CSyncOut (TTL, Tristate) Trigger2 (RS422) PGOutput (TTL, High)
      }
      Tap (3) { Position (Normal) Start (Left, Top) }
      Tap (5) { Start (Right, Bottom) Position (Adjacent) }
      Enables { Mode (1) HEnable (2) VEnable (3) }
      AnalogParams {
         BoardData {
            CameraType (1) AcqWinXOffRef (2) AcqWinYOffRef (3) AcqWinWidthRef (4) AcqWinHeightRef (5) ClampStart (6)
            ClampStop (7) ClampStartRef (8) ClampStopRef (9) AnalogBandwidth (5) ProgressiveScan (1) ContinuousPG (0)
            SyncInChoose (1) DSPFilter (2) DelayHSync (0) DelayVSync (3) WhiteLevel (1.5) BlackLevel (0.5)
            InternalClk (28.6) LockDelay (2.5)
         }
         MicroLinear6431 {
            CSyncPolarity (1) BlankPolarity (2) ClampPolarity (3) ClockSelect (4) LinePixels (5) LinePixelsRef (6)
            BurstVal (7) CSyncRaw (8) RawClamp (9) TTLSync (10) HDelay (11) NoiseGate (12) VCRMode (13) SleepMode (14)
            Threshold (15) VGAMode (16) ClockDiv4 (17) VideoMode (18) ConfigPin3 (19) BlankWidth (20)
            FreeRunGenlock (21)
         }
         PLLData { Coast (Yes) LockSpeed (1) VCODivider (8) LinePixels (2) LinePixelsRef (3) DPAOffset (4) LockDetectTime (5) }
         StillColor { Anything { goes } here }
      }
      NumCameraTaps (2) NumCameraXZones (1) NumCameraTapsPerXZone (2) NumCameraYZones (1) NumCameraTapsPerYZone (1)
      NeedYChip (No) NeedZChip (Yes) DisableIORdy (No)
      TestImageFrameBlanking (10) TestImageLineBlanking (20)
      TestImageType (None) TestImageType (HorizontalDownCountFromWidth) TestImageType (HorizontalXorDownCountFromWidth)
      TestImageType (VerticalDownCountFromHeight) TestImageType (VerticalXorDownCountFromHeight)
      TestImageType (IndexedHorizontalBar) TestImageType (2DRamp)
      LvalHighTrue (Yes) FvalHighTrue (Yes) DvalHighTrue (No)
      ControlLinesSource { UseDefaultSource (No) CCSourceLine1 (External, 3) }
      AcquisitionBitstream (acq.bit) AcquisitionBitstreamCompressed (No)
      XZonePixelExtractor (Left) XZonePixelExtractor (LineEnds) XZonePixelExtractor (Right)
      YZonePixelExtractor (Top) YZonePixelExtractor (ColumnEnds)
      ConfigDelay (5) DValMode (1) TimeSlots (2)
      SensorData {
         ScanMode (Off) ScanMode (HalfPartial) ScanMode (QuarterPartial) BinningMode (Off) BinningMode (1x2)
         ExposureTime (20.00428) Gain (200) FrameRate (30) FixedFrameRateMode (Yes)
      }
      LightingData {
         Mode (Off) Mode (Continuous) Mode (Strobed) CurrentLimitContinuous (1.5) CurrentLimitStrobed (2)
         OutputCurrent (1) DesiredOutputCurrent (0.5) ExternalLightingTTL (Off) ExternalLightingTTL (Rising)
         ExternalLighting24V (Falling) LightingRampUpDelay (5) LightHead (Other) MaxStrobeDutyCycle (50)
         MaxStrobeDuration (10)
      }
      AcquisitionTriggers {
         Trigger (External, 0, High, Buffer, 0, Milliseconds)
         Trigger (QLNK, 1, Low, BufferList, 1.5, ScaledEncoder)
         Trigger (IsoIn, 2, High, StartOfAcquisition, 0, Milliseconds)
         Trigger (IsoOut, 3, Low, Buffer, 2, Milliseconds)
         Trigger (Software, 0, High, Buffer, 0, Milliseconds)
      }
   }
   InterfaceInfo (84XX) {
      Tap (0) { Position (OctHorizontal1) Start (Left, Top) } Tap (1) { Position (OctHorizontal2) Start (Left, Top) }
      Tap (2) { Position (OctHorizontal3) Start (Left, Top) } Tap (3) { Position (OctHorizontal4) Start (Left, Top) }
      Tap (4) { Position (OctHorizontal5) Start (Left, Top) } Tap (5) { Position (OctHorizontal6) Start (Left, Top) }
      Tap (6) { Position (OctHorizontal7) Start (Left, Top) } Tap (7) { Position (OctHorizontal8) Start (Left, Top) }
   }
   InterfaceInfo (85xx) {
      Tap (4) { Position (QuadHorizontal1) Start (Left, Top) } Tap (5) { Position (QuadHorizontal2) Start (Left, Top) }
      Tap (6) { Position (QuadHorizontal3) Start (Left, Top) } Tap (7) { Position (QuadHorizontal4) Start (Left, Top) }
   }
   InterfaceInfo (86XX) {
      Tap (0) { Position (QuadVertical1) Start (Left, Top) } Tap (1) { Position (QuadVertical2) Start (Left, Top) }
      Tap (2) { Position (QuadVertical3) Start (Left, Top) } Tap (3) { Position (QuadVertical4) Start (Left, Top) }
   }
   InterfaceInfo (87XX) {
      Tap (1) { Position (QuadTopLeft) Start (Left, Top) } Tap (1) { Position (QuadTopRight) Start (Right, Top) }
      Tap (2) { Position (QuadBottomLeft) Start (Left, Bottom) } Tap (3) { Position (QuadBottomRight) Start (Right, Bottom) }
   }
   InterfaceInfo (88XX) { Tap (0) { Position (HalfTop) Start (Left, Top) } Tap (1) { Position (HalfBottom) Start (Left, Bottom) } }
   InterfaceInfo (89XX) { Tap (0) { Position (HalfLeft) Start (Left, Top) } Tap (1) { Position (HalfRight) Start (Right, Top) } }
   InterfaceInfo (8X56) { Tap (2) { Position (QuadSplitAdjacent) Start (Left, Top) } CSyncSource (Channel1)
      CSyncSource (Channel2) CSyncSource (Channel3) CSyncSource (External) }
   Pattern {
      Action (PG) {
         TimeBase (1) Clock (0x18) SourceSkip (0) PulseMode (1) RepeatSource (Fixed, 2) RepeatSource (Fill, 1)
         RepeatSource (Trig 1, High) RepeatSource (QLNK 2, Low) CaptureFollowsPG (Yes)
         Line (0) { Start (Low) Idle (Tristate) (LineStart) + 10 - 2 * 3 / (Div), 4294967295 - 1.5e3 }
         Line (1) { }
         Line (2) { Start (High) }
      }
      Action (Clock) { Frequency (20) }
   }
   CameraReset {
      Action (Serial) { Command (G%d\r) Response (OK) Timeout (100) Delay (5) Checksum (1) }
      Action (Clock) { ValueFrequency }
      Action (Clock) { FloatValueFrequency }
      Action (Interface, Digital) { }
      Action (Interface, 8356) { BitDepth (10) }
      Action (PG) { }
   }
   Attribute (Gain) {
      Value (Integer) {
         Min (-5) Max (255) Increment (1) Current (100) Default (50)
         Display { Offset (1.5) Multiplier (2) Precision (2) Units (dB) }
         Action (Serial) { Command (G) }
      }
   }
   Attribute (Mode) {
      Value (List) {
         Name (Fast) { Attribute (Speed) { Value (Integer) { Min (1) Display { Multiplier (3) Offset (1) } } } Action (Clock) { Frequency (1) } }
         Name (Slow) { }
         Current (Fast)
         Default (Slow)
      }
   }
}
)vcf";

// What the file asks of the camera model, in order.
const char* const kEveryKeywordCalls = R"calls(Section 83ff/ff00
s0 3FF60073=1
s0 3FF60072=1
s0 3FF6007D=1000
s0 3FF60431=(0,1,640,480)
s0 3FF6000B=0
s0 3FF6000B=1
s0 3FF6000B=2
s0 3FF6000B=3
s0 3FF6000B=4
s0 3FF6000B=5
s0 3FF60011=[0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 50 51 52 53 54 55 56 57 58 59 60 61 62 63 
s0 3FF600C5=50
s0 3FF600C6=50
s0 3FF600C5=10
s0 3FF600C6=20
s0 3FF601CA=(0,0,640,480)
s0 3FF6000C=0
s0 3FF6000C=1
s0 3FF60066=8
s0 3FF60424=8
s0 3FF60425=1
s0 3FF60490=0
s0 3FF60451=4294967295
s0 3FF60451=4294967293
s0 3FF60451=4294967292
s0 3FF60451=4294967291
s0 3FF60450=0
s0 3FF60450=1
s0 3FF60450=2
s0 3FF60450=3
s0 3FF600C3=1
s0 3FF60462=0
s0 3FF604D9=40d
s0 3FF604A2=0
s0 3FF60499=1
s0 3FF604D0=0
s0 3FF604F1=0
s0 3FF604DA=1
s0 3FF60496=0
s0 3FF60492=1
s0 3FF60494=0
s0 3FF60495=0
s0 3FF60493=1
s0 3FF6040C=1
s0 3FF604FB=1
s0 3FF604FB=0
s0 3FF60075=0
s0 3FF60075=1
s0 3FF600C2=2
s0 3FF60075=0
s0 3FF600C2=0
s0 3FF604F4=0
s0 3FF604F5=2
s0 Simultaneous=1
s0 3FF604F2=1
s0 3FF604F2=0
s0 3FF60453=2
s0 3FF60498=0
s0 3FF60455=3
s0 3FF60456=3
s0 3FF60458=1
s0 3FF60459=0
s0 3FF60454=0
s0 3FF60150='\r'
s0 3FF604E7=0
s0 3FF604E6=1
s0 3FF604A9=1
s0 3FF6046C=0
s0 3FF604E4=0
s0 3FF604E9=0
s0 3FF604EA=1
s0 3FF604E5=1
s0 3FF604EB=0
s0 3FF604EC=1
s0 3FF6049E=1
s0 3FF604EB=1
s0 3FF604EA=0
s0 3FF604E9=1
s0 3FF6049F=0
s0 3FF604A0=0
s0 3FF6049C=1
s0 3FF604E8=0
s0 Tap[0]=1
s0 3FF60437=1
s0 Tap[1]=2
s0 3FF60438=2
s0 3FF60461=1
s0 3FF6045F=2
s0 3FF60460=3
s0 3FF603E8=1
s0 3FF603EE=2
s0 3FF603EF=3
s0 3FF603F0=4
s0 3FF603F1=5
s0 3FF600B0=6
s0 3FF600B1=7
s0 3FF60452=1
s0 3FF60491=1
s0 3FF60500=0
s0 3FF6000E=2
s0 3FF6045B=0
s0 3FF6045C=1
s0 3FF600BD=1.5d
s0 3FF600BC=0.5d
s0 3FF603F3=28.6d
s0 3FF604A4=2.5d
s0 3FF6043E=1
s0 3FF6043F=2
s0 3FF60440=3
s0 3FF60441=4
s0 3FF6043D=5
s0 3FF604E2=6
s0 3FF60442=7
s0 3FF60443=8
s0 3FF60444=9
s0 3FF60445=10
s0 3FF604CB=11
s0 3FF60448=12
s0 3FF6044A=13
s0 3FF6044B=14
s0 3FF6044E=15
s0 3FF6044F=16
s0 3FF6044C=17
s0 3FF6044D=18
s0 3FF60449=19
s0 3FF60446=20
s0 3FF604FF=21
s0 3FF604F3=1
s0 3FF6044E=1
s0 3FF6052A=2
s0 3FF6043D=2
s0 3FF604E2=3
s0 3FF6052D=4
s0 3FF60537=5
s0 3FF6050C=2
s0 3FF6050D=1
s0 3FF6050E=2
s0 3FF6050F=1
s0 3FF60510=1
s0 3FF60511=0
s0 3FF60512=1
s0 3FF60513=0
s0 3FF60515=10
s0 3FF60516=20
s0 3FF60514=0
s0 3FF60514=1
s0 3FF60514=2
s0 3FF60514=3
s0 3FF60514=4
s0 3FF60514=5
s0 3FF60514=6
s0 3FF60524=1
s0 3FF60525=1
s0 3FF60526=0
s0 3FF60521=0
s0 3FF6051A=0
s0 3FF6051E=3
s0 3FF60522='acq.bit'
s0 3FF60527=0
s0 3FF60527=1
s0 3FF60527=4
s0 3FF60528=0
s0 3FF60528=1
s0 3FF60530=5
s0 3FF60533=1
s0 3FF60529=2
s0 3FF60567=0
s0 3FF60567=1
s0 3FF60567=2
s0 3FF60568=0
s0 3FF60568=1
s0 3FF601C0=20.0043d
s0 3FF601B9=200
s0 3FF60575=30d
s0 3FF601C4=1
s0 3FF601BB=0
s0 3FF601BB=1
s0 3FF601BB=2
s0 3FF60569=1.5d
s0 3FF6056A=2d
s0 3FF601BC=1d
s0 3FF6056C=0.5d
s0 3FF601BE=0
s0 3FF601BE=1
s0 3FF601BF=2
s0 3FF6056F=5d
s0 3FF6057B='Other'
s0 3FF60579=50d
s0 3FF6057A=10d
s0 Trigger(0,0,1,3,0,5)
s0 Trigger(1,1,0,2,1.5,4)
s0 Trigger(3,2,1,1,0,5)
s0 Trigger(4,3,0,3,2,5)
s0 Trigger(6,0,1,3,0,5)
Section 84ff/ff00
s1 Tap[0]=19
s1 3FF60437=1
s1 3FF604F4=0
s1 Tap[1]=20
s1 3FF60438=1
s1 3FF604F5=1
s1 Tap[2]=21
s1 3FF60439=1
s1 3FF604F6=2
s1 Tap[3]=22
s1 3FF6043A=1
s1 3FF604F7=3
s1 Tap[4]=23
s1 3FF60542=1
s1 3FF6054A=4
s1 Tap[5]=24
s1 3FF60543=1
s1 3FF6054B=5
s1 Tap[6]=25
s1 3FF60544=1
s1 3FF6054C=6
s1 Tap[7]=26
s1 3FF60545=1
s1 3FF6054D=7
Section 85ff/ff00
s2 Tap[4]=11
s2 3FF60542=1
s2 3FF6054A=0
s2 Tap[5]=12
s2 3FF60543=1
s2 3FF6054B=1
s2 Tap[6]=13
s2 3FF60544=1
s2 3FF6054C=2
s2 Tap[7]=14
s2 3FF60545=1
s2 3FF6054D=3
Section 86ff/ff00
s3 Tap[0]=15
s3 3FF60437=1
s3 3FF604F4=0
s3 Tap[1]=16
s3 3FF60438=1
s3 3FF604F5=1
s3 Tap[2]=17
s3 3FF60439=1
s3 3FF604F6=2
s3 Tap[3]=18
s3 3FF6043A=1
s3 3FF604F7=3
Section 87ff/ff00
s4 Tap[0]=7
s4 3FF60437=1
s4 3FF604F4=1
s4 Tap[1]=8
s4 3FF60438=3
s4 3FF604F5=1
s4 Tap[2]=9
s4 3FF60439=0
s4 3FF604F6=2
s4 Tap[3]=10
s4 3FF6043A=2
s4 3FF604F7=3
Section 88ff/ff00
s5 Tap[0]=3
s5 3FF60437=1
s5 3FF604F4=0
s5 Tap[1]=4
s5 3FF60438=0
s5 3FF604F5=1
Section 89ff/ff00
s6 Tap[0]=5
s6 3FF60437=1
s6 3FF604F4=0
s6 Tap[1]=6
s6 3FF60438=3
s6 3FF604F5=1
Section 8f56/f0ff
s7 Tap[0]=416
s7 3FF60437=1
s7 3FF604F4=2
s7 3FF60451=1
#1 PG action in list
#1 PGClock=1
#1 PGPulseMode=1
#1 PGRepeatSourceValue=2
#1 PGRepeatSourceKind=1
#1 PGRepeatSourceLine=0
#1 PGCaptureFollows=1
#1 line 0 Start=3
#1 line 0 Idle=4
#1 Expression #2 on line 0
#1 #2 op0 'LineStart'
#1 #2 op0 10
#1 #2 op1 2
#1 #2 op2 3
#1 #2 op3 'Div'
#1 Expression #3 on line 0
#1 #3 op0 4294967295
#1 #3 op1 1500
#1 line 2 Start=2
#4 Clock action in list
#4 UseBoundAttribute=0
#4 Frequency=20
#5 Serial action in list
#5 Command='G%d\r'
#5 Response='OK'
#5 SerialTimeout=100
#5 SerialDelay=5
#5 SerialChecksum=1
#6 Clock action in list
#6 UseBoundAttribute=1
#6 ClockValueIsFloat=0
#7 Clock action in list
#7 UseBoundAttribute=1
#7 ClockValueIsFloat=1
#8 Interface action in list
#9 Interface action in list
#9 InterfaceType 8356/ffff
a#9 3FF60066=10
#10 Numeric 'Gain'
#10 Min=-5
#10 Max=255
#10 Increment=1
#10 Current=100
#10 Default=50
#10 Offset=1.5
#10 OrderFixed=1
#10 OffsetFirst=1
#10 Multiplier=2
#10 Precision=2
#10 Units='dB'
#11 Serial action in #10
#11 Command='G'
#12 List 'Mode'
#13 Value 'Fast' of #12
#14 Numeric 'Speed'
Connect #14 under #12 value #13
#14 Min=1
#14 Multiplier=3
#14 OffsetFirst=0
#14 OrderFixed=1
#14 Offset=1
#15 Clock action in #13
#15 UseBoundAttribute=0
#15 Frequency=1
#16 Value 'Slow' of #12
#12 ListCurrent='Fast'
#12 ListDefault='Slow'
Cleanup
)calls";

// The summary after the full parse. Of the two Type settings the later one, Digital, remains.
// Manufacturer loses its outer blanks but keeps the double blank inside and the escaped
// parenthesis, and the Model value broken over two lines is joined to M-1. An X in an interface
// number becomes f in the value and 0 in the mask, so 8X56 prints as 8f56/f0ff. The numbers after
// # are those of the call log, where #2 and #3 went to expressions. Speed, nested in a value of
// Mode, is listed beside the other attributes.
const char* const kEveryKeywordPrinted = R"printed(CameraFile (6.00) {
   Type (Digital)
   Manufacturer (Acme  Ltd \) 2)
   Model (M-1)
   CreationDate ()
   InterfaceInfo (83ff/ff00) {}
   InterfaceInfo (84ff/ff00) {}
   InterfaceInfo (85ff/ff00) {}
   InterfaceInfo (86ff/ff00) {}
   InterfaceInfo (87ff/ff00) {}
   InterfaceInfo (88ff/ff00) {}
   InterfaceInfo (89ff/ff00) {}
   InterfaceInfo (8f56/f0ff) {}
   Pattern {
      Action (PG) #1
   }
   CameraReset {
      Action (Clock) #4
      Action (Serial) #5
      Action (Clock) #6
      Action (Clock) #7
      Action (Interface) #8
      Action (Interface) #9
   }
   Attribute (Gain)
   Attribute (Mode)
   Attribute (Speed)
}
)printed";

// Ends each line with a newline, the last one too, which is why the expected literals close on a
// line of their own. One joined string also checks the order and the number of calls, and an empty
// list gives an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

} // namespace

namespace test {
// A const variable at namespace scope is private to its source file by default. The extern makes
// this pointer visible to other tests, which the copy in the unnamed namespace cannot be.
extern const char* const kEveryKeywordFile = kEveryKeyword;
}

// In the expected log, s0 to s7 are the interface sections in file order, and # numbers the
// actions, expressions, attributes and list values as they are created. A call names the object it
// acts on, so a setting that lands on the wrong one shows up even if its value is right: BitDepth
// gives s0 3FF60066=8 in the first section, but a#9 3FF60066=10 inside the Interface action.
TEST(CameraFileGrammar, BuildsTheModelFromAFileWithEveryKeyword)
{
    // Some settings fan out or are reshaped on the way to the model. BinaryThreshold (50) sets two
    // attributes to 50, while (10, 20) sets them to 10 and 20, and MaxImageSize (640, 480) becomes
    // the rectangle (0,0,640,480). Tap (3) and Tap (5) of the first section arrive as Tap[0] and
    // Tap[1], by order of appearance, whereas the QuadHorizontal taps 4 to 7 of 85xx keep their
    // numbers.
    const test::Parsed parsed = test::ParseText(kEveryKeyword);
    // The checks do not stop the test, so one run shows the result, the message and both texts.
    EXPECT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.error, "");
    // The order of the calls carries meaning. Gain gives Offset before Multiplier and gets
    // OffsetFirst=1, Speed gives them the other way round and gets 0. Expressions are logged flat,
    // each operand with the operator before it: LineStart + 10 - 2 * 3 / Div yields op0, op0, op1,
    // op2 and op3, the first operand counting as added. Doubles end in d and show six significant
    // digits, so 20.00428 appears as 20.0043d. The StillColor block and the empty Line (1) leave
    // no call at all.
    EXPECT_EQ(Joined(parsed.calls), kEveryKeywordCalls);
    EXPECT_EQ(parsed.printed, kEveryKeywordPrinted);
}

// Uses the same text as the full parse, so everything between the section headings is present but
// must not reach the model.
TEST(CameraFileGrammar, ReadsOnlyTheHeaderAndTheSectionsInHeaderOnlyMode)
{
    const test::Parsed parsed = test::ParseText(kEveryKeyword, {.headerOnly = true});
    EXPECT_EQ(parsed.result, 0);
    // One line for each InterfaceInfo in file order. No settings, actions or attributes follow,
    // nor the Cleanup line that closes the log of a full parse.
    EXPECT_EQ(Joined(parsed.calls), "Section 83ff/ff00\nSection 84ff/ff00\nSection 85ff/ff00\nSection 86ff/ff00\n"
                                    "Section 87ff/ff00\nSection 88ff/ff00\nSection 89ff/ff00\nSection 8f56/f0ff\n");
}

// Runs the check twice, first on the text with the two bound clocks and then without them. The
// recorded parse of the same text succeeds with both, so the refusal does not come from the
// grammar.
TEST(CameraFileGrammar, TheSyntaxCheckTakesEveryKeyword)
{
    // Clocks of the file's own list cannot take a frequency from an attribute: the camera model refuses them, and
    // so does the check.
    std::string text = kEveryKeyword;
    // Has to match the camera file to the blank, indentation included, because it is searched for
    // and cut out as one piece.
    const std::string boundClocks =
        "      Action (Clock) { ValueFrequency }\n      Action (Clock) { FloatValueFrequency }\n";
    // Stops the test here if the text has drifted. Otherwise the first check might fail for
    // another reason, and the erase below would throw on npos.
    ASSERT_NE(text.find(boundClocks), std::string::npos);
    // The test root's disk/c folder is what the library sees as /c, hence the two spellings of one
    // file.
    test::WriteRootFile("disk/c/cams/bound.vcf", text);
    char error[512] = {};
    // Only the refusal is checked, not the wording of the message.
    EXPECT_NE(qvvexauParse("/c/cams/bound.vcf", error, sizeof error), 0);

    // The clocks with a fixed Frequency stay, both the one in Pattern and the one under the list
    // value Fast.
    text.erase(text.find(boundClocks), boundClocks.size());
    test::WriteRootFile("disk/c/cams/every.vcf", text);
    // Old text in the buffer makes the last check meaningful: success has to clear the message,
    // not merely leave it untouched.
    std::snprintf(error, sizeof error, "unchanged");
    EXPECT_EQ(qvvexauParse("/c/cams/every.vcf", error, sizeof error), 0) << error;
    EXPECT_STREQ(error, "");
}
