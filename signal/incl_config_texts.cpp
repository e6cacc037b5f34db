// The programs' fixed texts: usage, option help, start-up banner and error
// messages. Users' scripts and the front-end read them, so they stay exact.
#include <cstdio>

#include "incl_config.h"
#include "incl_utils.h"

namespace {

const char* const kRule = "---------------------------------------------------------------------------\n";

#ifdef __APPLE__
const char* const kPlatformFormat = "%s, MacOS X, i386/PPC\n";
#else
const char* const kPlatformFormat = "%s, Linux x64\n";
#endif
const char* const kVersion = "v0.08.22, 10-Apr-2012";

// The first title line runs on into the version line.
const char* const kTitleFirst = "Sonaveil audio watermarking ";
const char* const kTitleShared[2] = {
    "Hides a short payload inaudibly in audio and finds it again,",
    "also after compression, re-recording, resampling and tempo changes.",
};
const char* const kTitleEmbedder = "snvl_enc: embeds a watermark payload into a wave file.";
const char* const kTitleDecoder = "snvl_dec: detects and extracts a watermark payload from audio.";

void print_decoder_option_help() {
  const Settings& s = settings;
  printf("  -high_capacity          decode in 'high capacity' mode\n");
  printf("  -density=<value>        set watermarking density, float\n");
  printf("                          range: %2.1f - %2.1f, default: %2.1f\n", s.density_min, s.density_max, s.density);
  printf("  -aggressiveness=<value> set watermarking aggressiveness, float\n");
  printf("                          range: %2.1f - %2.1f\n", s.aggressiveness_min, s.aggressiveness_max);
  printf("                          default: %2.1f (normal mode), %2.1f (high capacity mode)\n", s.aggressiveness,
         s.aggressiveness_high_capacity);
  printf("  -time_stretch=<value>   define maximal factor for time-stretched audio analysis (in %%)\n");
  printf("                          range: %1.2f - %1.2f, default: %1.2f\n", (s.time_stretch_min - 1) * 100,
         (s.time_stretch_max - 1) * 100, (s.time_stretch - 1) * 100);
  printf("  -fast_tempo_only        allow only fast tempo time-stretch analysis (faster)\n");
  printf("  -slow_tempo_only        allow only slow tempo time-stretch analysis (faster)\n");
  printf("  -fast_scan              perform faster/simpler sync search; may lead to\n");
  printf("                          noticeably less accurate results on heavily distorted audio\n");
  printf("  -fast_calcs             perform faster/simpler math calculations; may lead to\n");
  printf("                          a little less accurate results on heavily distorted audio\n");
  printf("  -slice_length           force audio analysis by slices of defined length, sec\n");
  printf("  -slice_step             define slicing step, sec (default: slice_length/2)\n");
  printf("  -stop_on_found          stop watermark search after first watermark found\n");
  printf("  -allow_not_reliable     allow watermarks with very low reliability (use carefully!)\n");
  printf("  -nosplash               don't show splash screen\n");
  printf("  -silent                 produce no console output (excluding results)\n");
  printf("  -show_candidates        list all detected candidate watermarks\n");
  printf("  -ffmpeg_path=<path>     full path to FFmpeg executable including filename\n");
  printf("  -tmp_file=<file>        full name of file created by FFmpeg for conversion (if needed)\n");
  printf("                          (default: snvl_ffmpeg_tmp.wav)\n");
  printf("  -show_time              show total processing time\n");
  printf(
      "Note: for successful watermark extraction you must specify exactly the same density, aggressiveness and "
      "operating mode settings that were used for encoding.\n");
}

void print_embedder_option_help() {
  const Settings& s = settings;
  printf("  -high_capacity          use 'high capacity' mode (3 times higher data rate)\n");
  printf("  -density=<value>        set watermarking density, float\n");
  printf("                          range: %2.1f (dense) - %2.1f (sparse),\n", s.density_min, s.density_max);
  printf("                          default: %2.1f (normal)\n", s.density);
  printf("  -aggressiveness=<value> set watermarking aggressiveness, float\n");
  printf("                          range: %2.1f (calm) - %2.1f (aggressive),\n", s.aggressiveness_min,
         s.aggressiveness_max);
  printf("                          default: %2.1f (normal mode), %2.1f (high capacity mode)\n", s.aggressiveness,
         s.aggressiveness_high_capacity);
  printf("  -cache_dir=<dir>        define a folder to store encoder's intermediate data;\n");
  printf("                          significantly speeds up repetitive watermarking.\n");
  printf("                          Caution, huge cache (x28 times input file size)!\n");
  printf("  -skip_first=<value>     do not encode first .. seconds of audio, default: 0\n");
  printf("  -skip_last=<value>      do not encode last .. seconds of audio, default: 0\n");
  printf("  -nosplash               don't show splash screen\n");
  printf("  -silent                 produce no console output\n");
  printf("  -8bit, -16bit,\n");
  printf("  -24bit, -32bit, -64bit  enforce output file's sample size\n");
  printf("  -show_time              show total processing time\n");
  printf(
      "Note: for successful watermark extraction, chosen density, aggressiveness and operating mode settings must "
      "be passed to the decoder.\n");
}

// Messages of the error codes; codes without a row print the prefix only.
struct ErrorText {
  ErrorCode code;
  const char* text;
};

const ErrorText kErrorTexts[] = {
    {kOutOfMemory, "could not allocate memory"},
    {kInputUnreadable, "input file cannot be read or does not exist"},
    {kUnrecognizedParameter,
     "unrecognized command line parameter; run the program without parameters for the exact syntax"},
    {kConversionFailed,
     "input file conversion error: could not run FFmpeg, or the file cannot be converted into wave, or error "
     "occurred during the file conversion"},
    {kConvertedFileUnreadable, "could not read converted file (created by FFmpeg)"},
    {kAudioTooShort, "input audio file is too short"},
    {kUnsupportedSampleRate,
     "input wave should be sampled at 192000, 176400, 96000, 88200, 48000, 44100, 32000, 22050, 16000, 11025, "
     "8000 Hz"},
    {kTooFewCopies, "the audio stream is too short: less than 5 copies of the watermark fit into"},
    {kOutputNotWritten, "could not write the output file"},
    {kHighCapacityRateTooLowToDecode,
     "cannot extract watermark from audio stream with sampling rate lower than 16 KHz in 'high capacity' mode"},
    {kHighCapacityRateTooLowToEmbed,
     "cannot embed watermark into audio stream with sampling rate lower than 16 KHz in 'high capacity' mode"},
    {kPayloadSizeMissing, "expected payload size should be specified in bytes"},
    {kPayloadSizeOutOfRange, "specified payload size exceeds supported range"},
    {kTimeStretchOutOfRange, "specified time stretching factor value is not supported"},
    {kAggressivenessOutOfRange, "specified aggressiveness value is not supported"},
    {kDensityOutOfRange, "specified density value is not supported"},
    {kEmptyTemporaryFileName, "name of temporary audio file for FFmpeg cannot be empty"},
    {kInvalidHexPayload, "specified hexadecimal watermark payload is invalid"},
    {kSameSourceAndTarget, "source and watermarked files cannot be the same"},
    {kPayloadNotWholeBytes, "watermark payload should be specified; should be of integer number of bytes"},
    {kPayloadTooLongForNormalMode,
     "cannot operate with watermark payloads exceeding 30 bytes in 'normal' mode. Use 'high capacity' mode"},
    {kNotStandardWave, "input file should be standard RIFF wave PCM"},
    {kBadSliceParameter, "incorrect slicing parameter value"},
    {kSliceTooShort, "cannot search watermarks with chosen slice length (too short)"},
    {kUnexpectedError, "unexpected error occurred"},
    {kLogarithmOutOfDomain, "unexpected error occurred"},
    {kInvalidSizeOrTable, "unexpected error occurred"},
    {kUnusedCode103, "unexpected error occurred"},
};

}  // namespace

void print_option_help(int mode) {
  if (mode == kModeDecoder)
    print_decoder_option_help();
  else
    print_embedder_option_help();
  printf("\n");
  fflush(stdout);
}

void print_usage(int mode) {
  if (mode == kModeDecoder) {
    printf("Usage:   snvl_dec <infile.wav> <expected payload size (bytes)> {options}\n");
    printf("Example1: snvl_dec recording1.wav 4 \n");
    printf("Example2: snvl_dec recording2.wav 4 -high_capacity -density=0.7\n");
    printf("Supported input files: wave PCM, 8/16/24/32/64 bit, 8/11/16/22/32/44/48/88/96/172/192 KHz\n");
    printf(
        "The program will automatically attempt to convert any other file format to wave by running FFmpeg (by "
        "default it is expected in current directory, or use -ffmpeg_path switch to specify alternative "
        "path).\n\n");
  } else {
    printf("Usage:   snvl_enc <infile.wav> <outfile.wav> <hex watermark payload> {options}\n");
    printf("Example1: snvl_enc song.wav song-out.wav 0xABCDEF12 \n");
    printf("Example2: snvl_enc song.wav song-out.wav 0xABCDEF12 -high_capacity -density=0.7\n");
    printf("Supported input files: wave PCM, 8/16/24/32/64 bit, 8/11/16/22/32/44/48/88/96/172/192 KHz\n");
  }
  printf("Optional parameters:\n");
  print_option_help(mode);
  fflush(stdout);
  if (mode == kModeDecoder) raise_error(kNormalEnd);
}

void print_splash(int mode) {
  if (settings.silent) return;
  printf("%s", kRule);
  printf("%s", kTitleFirst);
  printf(kPlatformFormat, kVersion);
  printf("%s\n", kTitleShared[0]);
  printf("%s\n", kTitleShared[1]);
  printf("%s\n", mode == kModeDecoder ? kTitleDecoder : kTitleEmbedder);
  printf("%s", kRule);
  fflush(stdout);
}

void print_error_message(uint32_t code) {
  if (code == kNormalEnd) return;
  printf("ERROR (%d): ", static_cast<int>(code));
  if (code == kPayloadTooLong) {
    printf("specified watermark payload size is too long. Supported sizes are up to %d bytes.",
           static_cast<int>(settings.max_payload_bytes));
  } else if (code == kTemporaryFileExists) {
    printf("temporary audio file for FFmpeg '%s' already exists; it is neither overwritten nor deleted",
           settings.tmp_file);
  } else {
    for (const ErrorText& entry : kErrorTexts)
      if (entry.code == code) printf("%s", entry.text);
  }
  printf("\n");
}
