// The console programs' fixed texts as users and the front-end see them.
#pragma once

#include <string>

namespace cli_texts {

// Builds the exact banner, usage and error texts that the command-line tests compare with program
// output. The functions share no state: the two banner wrappers add a program's own line to one
// common frame, and the usage functions splice in the values that help is expected to show. Tests
// join the pieces in print order, such as banner then usage, or banner then error line.
// Comparisons are mostly for equality, so a changed blank or line end here fails tests until the
// programs print the same.
inline std::string banner(const std::string& own_line) {
  // Parentheses select the count-and-character constructor; braces would make a two-character
  // string from the codes 75 and '-'.
  const std::string rule(75, '-');
  // The closing newline lets a usage text or error line be appended directly and still start on
  // its own line.
  return rule + "\n" +
         "Sonaveil audio watermarking v0.08.22, 10-Apr-2012, Linux x64\n"
         "Hides a short payload inaudibly in audio and finds it again,\n"
         "also after compression, re-recording, resampling and tempo changes.\n" +
         own_line + "\n" + rule + "\n";
}

inline std::string enc_banner() { return banner("snvl_enc: embeds a watermark payload into a wave file."); }
inline std::string dec_banner() { return banner("snvl_dec: detects and extracts a watermark payload from audio."); }

// The values are strings because the tests pin their printed form as well. Help shows what was
// parsed before -h: with -aggressiveness=2.5 -high_capacity -h -density=1.2 the test passes "1.0"
// and "2.5", since the density comes too late.
inline std::string enc_usage(const std::string& density = "1.0", const std::string& aggressiveness = "1.5") {
  // Only the two defaults vary; the 1.0 for high capacity mode is fixed text. The blank that ends
  // the Example1 line and the empty last line are part of the expected output.
  return "Usage:   snvl_enc <infile.wav> <outfile.wav> <hex watermark payload> {options}\n"
         "Example1: snvl_enc song.wav song-out.wav 0xABCDEF12 \n"
         "Example2: snvl_enc song.wav song-out.wav 0xABCDEF12 -high_capacity -density=0.7\n"
         "Supported input files: wave PCM, 8/16/24/32/64 bit, 8/11/16/22/32/44/48/88/96/172/192 KHz\n"
         "Optional parameters:\n"
         "  -high_capacity          use 'high capacity' mode (3 times higher data rate)\n"
         "  -density=<value>        set watermarking density, float\n"
         "                          range: 0.5 (dense) - 1.5 (sparse),\n"
         "                          default: " + density + " (normal)\n"
         "  -aggressiveness=<value> set watermarking aggressiveness, float\n"
         "                          range: 1.0 (calm) - 3.0 (aggressive),\n"
         "                          default: " + aggressiveness + " (normal mode), 1.0 (high capacity mode)\n"
         "  -cache_dir=<dir>        define a folder to store encoder's intermediate data;\n"
         "                          significantly speeds up repetitive watermarking.\n"
         "                          Caution, huge cache (x28 times input file size)!\n"
         "  -skip_first=<value>     do not encode first .. seconds of audio, default: 0\n"
         "  -skip_last=<value>      do not encode last .. seconds of audio, default: 0\n"
         "  -nosplash               don't show splash screen\n"
         "  -silent                 produce no console output\n"
         "  -8bit, -16bit,\n"
         "  -24bit, -32bit, -64bit  enforce output file's sample size\n"
         "  -show_time              show total processing time\n"
         "Note: for successful watermark extraction, chosen density, aggressiveness and operating mode settings "
         "must be passed to the decoder.\n"
         "\n";
}

// The stretch factor is expected with two decimals, so -time_stretch=0.5 needs "0.50". Help comes
// before the range checks: -time_stretch=60 is shown as "60.00" although a normal run refuses it
// with code 17.
inline std::string dec_usage(const std::string& density = "1.0", const std::string& aggressiveness = "1.5",
                             const std::string& time_stretch = "0.15") {
  // Plain concatenation, not a format string, so the percent sign stands single. Neighbouring
  // literals without \n between them, as in the FFmpeg sentence, form one output line.
  return "Usage:   snvl_dec <infile.wav> <expected payload size (bytes)> {options}\n"
         "Example1: snvl_dec recording1.wav 4 \n"
         "Example2: snvl_dec recording2.wav 4 -high_capacity -density=0.7\n"
         "Supported input files: wave PCM, 8/16/24/32/64 bit, 8/11/16/22/32/44/48/88/96/172/192 KHz\n"
         "The program will automatically attempt to convert any other file format to wave by running FFmpeg (by "
         "default it is expected in current directory, or use -ffmpeg_path switch to specify alternative path).\n"
         "\n"
         "Optional parameters:\n"
         "  -high_capacity          decode in 'high capacity' mode\n"
         "  -density=<value>        set watermarking density, float\n"
         "                          range: 0.5 - 1.5, default: " + density + "\n"
         "  -aggressiveness=<value> set watermarking aggressiveness, float\n"
         "                          range: 1.0 - 3.0\n"
         "                          default: " + aggressiveness + " (normal mode), 1.0 (high capacity mode)\n"
         "  -time_stretch=<value>   define maximal factor for time-stretched audio analysis (in %)\n"
         "                          range: 0.00 - 50.00, default: " + time_stretch + "\n"
         "  -fast_tempo_only        allow only fast tempo time-stretch analysis (faster)\n"
         "  -slow_tempo_only        allow only slow tempo time-stretch analysis (faster)\n"
         "  -fast_scan              perform faster/simpler sync search; may lead to\n"
         "                          noticeably less accurate results on heavily distorted audio\n"
         "  -fast_calcs             perform faster/simpler math calculations; may lead to\n"
         "                          a little less accurate results on heavily distorted audio\n"
         "  -slice_length           force audio analysis by slices of defined length, sec\n"
         "  -slice_step             define slicing step, sec (default: slice_length/2)\n"
         "  -stop_on_found          stop watermark search after first watermark found\n"
         "  -allow_not_reliable     allow watermarks with very low reliability (use carefully!)\n"
         "  -nosplash               don't show splash screen\n"
         "  -silent                 produce no console output (excluding results)\n"
         "  -show_candidates        list all detected candidate watermarks\n"
         "  -ffmpeg_path=<path>     full path to FFmpeg executable including filename\n"
         "  -tmp_file=<file>        full name of file created by FFmpeg for conversion (if needed)\n"
         "                          (default: snvl_ffmpeg_tmp.wav)\n"
         "  -show_time              show total processing time\n"
         "Note: for successful watermark extraction you must specify exactly the same density, aggressiveness and "
         "operating mode settings that were used for encoding.\n"
         "\n";
}

// The error lines that the command-line checks of both programs end with.
inline std::string error_line(int code) {
  // A code without a case keeps this empty text: 5 would give "ERROR (5): " and a newline.
  const char* text = "";
  switch (code) {
    case 3:
      text = "unrecognized command line parameter; run the program without parameters for the exact syntax";
      break;
    // Takes precedence over 25: 242 digits are 121 bytes and end with 11 even in normal mode.
    case 11: text = "specified watermark payload size is too long. Supported sizes are up to 120 bytes."; break;
    case 15: text = "expected payload size should be specified in bytes"; break;
    // Also expected for 4294967297, which would wrap to 1 in 32 bits.
    case 16: text = "specified payload size exceeds supported range"; break;
    case 17: text = "specified time stretching factor value is not supported"; break;
    case 18: text = "specified aggressiveness value is not supported"; break;
    case 19: text = "specified density value is not supported"; break;
    case 20: text = "name of temporary audio file for FFmpeg cannot be empty"; break;
    // An odd digit count after 0x, as in 0x123, ends here; a bare 123 gets 24.
    case 21: text = "specified hexadecimal watermark payload is invalid"; break;
    case 22: text = "source and watermarked files cannot be the same"; break;
    case 24: text = "watermark payload should be specified; should be of integer number of bytes"; break;
    // 62 digits are 31 bytes, the first size refused in normal mode; 60 digits still pass.
    case 25:
      text = "cannot operate with watermark payloads exceeding 30 bytes in 'normal' mode. Use 'high capacity' mode";
      break;
  }
  return "ERROR (" + std::to_string(code) + "): " + text + "\n";
}

}  // namespace cli_texts
