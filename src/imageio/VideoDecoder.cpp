#include "imageio/VideoDecoder.h"

#include "imageio/ImageDecoder.h"
#include "imageio/IsoMediaTables.h"
#include "imageio/VideoFrameImage.h"

#include <algorithm>
#include <array>

#include "imageio/OptionalLibraries.h"
#include "imageio/PictureTurns.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace glyphmill {
namespace {

// Owners of the FFmpeg objects, freed however the reading ends.
struct FormatCloser {
  const FfmpegLibrary* av;
  void operator()(AVFormatContext* context) const { av->format_close_input(&context); }
};
struct CodecFreer {
  const FfmpegLibrary* av;
  void operator()(AVCodecContext* context) const { av->codec_free_context(&context); }
};
struct FrameFreer {
  const FfmpegLibrary* av;
  void operator()(AVFrame* frame) const { av->frame_free(&frame); }
};
struct PacketFreer {
  const FfmpegLibrary* av;
  void operator()(AVPacket* packet) const { av->packet_free(&packet); }
};

std::string Reason(const FfmpegLibrary& av, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av.strerror(error, text, sizeof text);
  return text;
}

Error Damaged(const std::string& what) {
  return Error(ErrorKind::DamagedOrTruncated, what);
}

// The largest video frame read: 8K UHD's pixels (33 million; a frame of
// them and its ARGB copy take about 200 MB), and no side longer than a
// still picture's.
constexpr std::int64_t kMaxVideoPixels = std::int64_t{7680} * 4320;
// Frame threads each hold frames of their own: a few, for bounded memory.
constexpr int kDecoderThreads = 2;

std::optional<Error> TooLargeFrame(int width, int height) {
  if (width > kMaxPictureWidth || height > kMaxPictureHeight ||
      std::int64_t{width} * height > kMaxVideoPixels) {
    return Error(ErrorKind::TooLarge,
                 std::to_string(width) + " x " + std::to_string(height) + " pixels");
  }
  return std::nullopt;
}

// A decoder's options: no frame larger than the largest read, and so many
// threads.
void LimitDecoder(const FfmpegLibrary& av, AVDictionary*& options, int threads) {
  av.dict_set_int(&options, "max_pixels", kMaxVideoPixels, 0);
  av.dict_set_int(&options, "threads", threads, 0);
}

// The stamp of the stream's first frame, in its time base (subtracted in
// whole stamps: a stream may begin 10^9 seconds on, where seconds in a
// double no longer hold a millisecond exactly).
std::int64_t StreamStart(const FfmpegLibrary& av, const AVFormatContext& format,
                         const AVStream& stream) {
  if (stream.start_time != AV_NOPTS_VALUE) {
    return stream.start_time;
  }
  if (format.start_time != AV_NOPTS_VALUE) {
    return av.rescale_q(format.start_time, AVRational{1, AV_TIME_BASE}, stream.time_base);
  }
  return 0;
}

// How the stream asks for its frames to be turned (phones film upright and
// store the turn): none when it asks for none or for another angle.
std::optional<Turn> StreamTurn(const FfmpegLibrary& av, const AVStream& stream) {
  std::size_t size = 0;
  const std::uint8_t* data = av.stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (data == nullptr || size < 9 * sizeof(std::int32_t)) {
    return std::nullopt;
  }
  std::array<std::int32_t, 9> matrix{};
  std::memcpy(matrix.data(), data, sizeof matrix);
  return DisplayTurn(matrix);
}

// The brands of HEIF and AVIF photos (and of their image sequences, whose
// first picture is the photo): an ISO media file that names one of them,
// as its major brand or a compatible one, is a picture for libheif, not a
// video. Phones write `heic` (iPhone) or `mif1`/`avif` beside their own.
bool IsStillImageBrand(std::string_view brand) {
  constexpr std::array<std::string_view, 15> kBrands = {"heic", "heix", "heim", "heis", "hevc",
                                                        "hevx", "hevm", "hevs", "mif1", "mif2",
                                                        "msf1", "miaf", "avif", "avis", "avio"};
  return std::ranges::find(kBrands, brand) != kBrands.end();
}

// An opened video: its container, read and checked, and its video stream.
struct OpenedVideo {
  const FfmpegLibrary* av = nullptr;
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  int index = -1;
  const AVCodec* codec = nullptr;
  AVStream* Stream() const { return format->streams[index]; }
};

Result<OpenedVideo> OpenVideo(const std::filesystem::path& path) {
  const Result<const FfmpegLibrary*> library = Ffmpeg();
  if (!library) {
    return library.Failure();
  }
  const FfmpegLibrary& av = **library;
  if (const Result<std::uint64_t> claimed = MostSamplesClaimed(path); !claimed) {
    return claimed.Failure();
  } else if (std::error_code error; *claimed > std::filesystem::file_size(path, error)) {
    return Damaged("its sample tables claim " + std::to_string(*claimed) +
                   " samples, more than the file has bytes");
  }
  // Only the containers recognised by their first bytes, and only the file
  // itself: a container may name other files or addresses to read from.
  AVDictionary* settings = nullptr;
  av.dict_set(&settings, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi", 0);
  av.dict_set(&settings, "protocol_whitelist", "file", 0);
  AVFormatContext* opened = nullptr;
  const int openError = av.format_open_input(&opened, path.c_str(), nullptr, &settings);
  av.dict_free(&settings);
  if (openError < 0) {
    return Damaged("the video cannot be opened (" + Reason(av, openError) + ")");
  }
  OpenedVideo video;
  video.av = &av;
  video.format = std::unique_ptr<AVFormatContext, FormatCloser>(opened, FormatCloser{&av});
  AVFormatContext* format = opened;
  // The frame size the container declares is checked before any frame is
  // decoded, and the probing decoders may make no larger frames either.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters& declared = *format->streams[i]->codecpar;
    if (declared.codec_type == AVMEDIA_TYPE_VIDEO) {
      if (std::optional<Error> large = TooLargeFrame(declared.width, declared.height)) {
        return *large;
      }
    }
  }
  std::vector<AVDictionary*> probing(format->nb_streams, nullptr);
  for (AVDictionary*& options : probing) {
    LimitDecoder(av, options, 1);
  }
  const int probed = av.format_find_stream_info(format, probing.data());
  for (AVDictionary*& options : probing) {
    av.dict_free(&options);
  }
  if (probed < 0) {
    return Damaged("the video's streams cannot be read (" + Reason(av, probed) + ")");
  }
  video.index = av.find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &video.codec, 0);
  if (video.index < 0 || video.codec == nullptr) {
    return Error(ErrorKind::UnsupportedVariant, "no video stream that can be decoded");
  }
  const AVCodecParameters& parameters = *video.Stream()->codecpar;
  if (parameters.width <= 0 || parameters.height <= 0) {
    return Damaged("the video has no frame size");
  }
  if (std::optional<Error> large = TooLargeFrame(parameters.width, parameters.height)) {
    return *large;
  }
  return video;
}

// The rate frames are taken at: the one asked for, or the video's own at
// most kMaxDefaultFps.
double TakenFps(const OpenedVideo& video, const ClipReading& reading, double& ownFps) {
  const AVRational rate = video.av->guess_frame_rate(video.format.get(), video.Stream(), nullptr);
  ownFps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : kMaxDefaultFps;
  return reading.fps.value_or(std::min(ownFps, kMaxDefaultFps));
}

}  // namespace

bool HasVideoExtension(const std::string& fileName) {
  constexpr std::array<std::string_view, 9> kExtensions = {"mp4", "m4v", "mov",  "qt", "3gp",
                                                           "3g2", "mkv", "webm", "avi"};
  return std::ranges::find(kExtensions, ExtensionOf(fileName)) != kExtensions.end();
}

bool HoldsStillImageBrand(std::span<const std::uint8_t> start) {
  // The ftyp box: its size, "ftyp", the major brand, a version, then the
  // compatible brands to the box's end (or to the bytes at hand).
  if (start.size() < 12) {
    return false;
  }
  const std::size_t boxSize = (std::size_t{start[0]} << 24) | (std::size_t{start[1]} << 16) |
                              (std::size_t{start[2]} << 8) | std::size_t{start[3]};
  const std::size_t end = std::min(start.size(), boxSize);
  const auto brandAt = [&](std::size_t offset) {
    return std::string_view(reinterpret_cast<const char*>(start.data() + offset), 4);
  };
  if (IsStillImageBrand(brandAt(8))) {
    return true;
  }
  for (std::size_t offset = 16; offset + 4 <= end; offset += 4) {
    if (IsStillImageBrand(brandAt(offset))) {
      return true;
    }
  }
  return false;
}

bool LooksLikeVideo(std::span<const std::uint8_t> start) {
  const auto at = [&](std::size_t offset, std::string_view signature) {
    return start.size() >= offset + signature.size() &&
           std::equal(signature.begin(), signature.end(), start.begin() + offset,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  return (at(4, "ftyp") && !HoldsStillImageBrand(start)) ||  // MP4, MOV, 3GP
         at(0, "\x1A\x45\xDF\xA3") ||                        // Matroska, WebM
         (at(0, "RIFF") && at(8, "AVI "));                   // AVI
}

// How many frames the part of the video asked for holds at `fps`, from
// its duration; none when the container gives none.
std::optional<int> FramesIn(const OpenedVideo& video, const ClipReading& reading, double fps) {
  const AVStream& stream = *video.Stream();
  double seconds = -1;
  if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
    seconds = static_cast<double>(stream.duration) * av_q2d(stream.time_base);
  } else if (video.format->duration != AV_NOPTS_VALUE && video.format->duration > 0) {
    seconds = static_cast<double>(video.format->duration) / AV_TIME_BASE;
  }
  if (seconds < 0) {
    return std::nullopt;
  }
  double part = std::max(0.0, seconds - reading.start);
  if (reading.duration) {
    part = std::min(part, *reading.duration);
  }
  return static_cast<int>(std::min(std::ceil(part * fps - 1e-6), 1e9));
}

Result<std::optional<int>> VideoFramesAhead(const std::filesystem::path& path,
                                            const ClipReading& reading) {
  Result<OpenedVideo> opened = OpenVideo(path);
  if (!opened) {
    return opened.Failure();
  }
  double ownFps = 0;
  return FramesIn(*opened, reading, TakenFps(*opened, reading, ownFps));
}

Result<AnimationSummary> DecodeVideoFile(const std::filesystem::path& path,
                                         const ClipReading& reading, bool autoOrient,
                                         const std::function<void(DecodedFrame)>& take) {
  Result<OpenedVideo> opened = OpenVideo(path);
  if (!opened) {
    return opened.Failure();
  }
  const FfmpegLibrary& av = *opened->av;
  AVFormatContext* const format = opened->format.get();
  const int index = opened->index;
  const AVCodec* const codec = opened->codec;
  AVStream* const stream = opened->Stream();
  const AVCodecParameters& parameters = *stream->codecpar;
  const std::optional<Turn> turn = autoOrient ? StreamTurn(av, *stream) : std::nullopt;
  const std::unique_ptr<AVCodecContext, CodecFreer> decoder(av.codec_alloc_context3(codec),
                                                            CodecFreer{&av});
  AVDictionary* decoding = nullptr;
  LimitDecoder(av, decoding, kDecoderThreads);
  const bool ready = decoder && av.codec_parameters_to_context(decoder.get(), &parameters) >= 0 &&
                     av.codec_open2(decoder.get(), codec, &decoding) >= 0;
  av.dict_free(&decoding);
  if (!ready) {
    return Error(ErrorKind::UnsupportedVariant, "the video's codec cannot be opened");
  }

  // The times the frames are taken at: start, start + 1/fps, ...
  double ownFps = 0;
  const double fps = TakenFps(*opened, reading, ownFps);
  const int delayMs = static_cast<int>(std::lround(1000.0 / fps));
  const double end = reading.duration ? reading.start + *reading.duration : INFINITY;
  // The first frame's time: the part's start, or a later frame of it.
  const double first = reading.start + reading.from / fps;
  // Times count from the stream's first (a container may begin at any time).
  const std::int64_t origin = StreamStart(av, *format, *stream);
  if (first > 0) {
    const auto target = origin + static_cast<std::int64_t>(first / av_q2d(stream->time_base));
    av.seek_frame(format, index, target, AVSEEK_FLAG_BACKWARD);
  }

  const std::unique_ptr<AVPacket, PacketFreer> packet(av.packet_alloc(), PacketFreer{&av});
  const std::unique_ptr<AVFrame, FrameFreer> frame(av.frame_alloc(), FrameFreer{&av});
  if (!packet || !frame) {
    return Error(ErrorKind::TooLarge, "out of memory");
  }
  SwsContext* scaler = nullptr;
  AnimationSummary summary;
  double next = first;  // the time of the next frame to take
  bool ended = false;
  bool brokenOff = false;  // the container's data ended in an error, not at its end
  std::optional<Error> failure;
  // Takes the decoded frame for every sample time it covers: a frame lasts
  // until the next one, so a slower video repeats frames at a higher rate.
  const auto receive = [&]() -> bool {
    while (!reading.Stopped()) {
      const int got = av.codec_receive_frame(decoder.get(), frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) {
        return true;
      }
      if (got < 0) {
        failure = Damaged("a frame of the video cannot be decoded (" + Reason(av, got) + ")");
        return false;
      }
      ++summary.decoded;
      const std::int64_t stamp = frame->best_effort_timestamp;
      const double time = stamp == AV_NOPTS_VALUE
                              ? next
                              : static_cast<double>(stamp - origin) * av_q2d(stream->time_base);
      const double lasts =
          frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(stream->time_base) : 1.0 / ownFps;
      while (next < time + lasts - 1e-9 && !ended) {
        if (next >= end - 1e-9) {
          ended = true;
          break;
        }
        if ((time - next) * fps > 1e-6) {
          // Sample times before this frame (after a seek, or a gap in the
          // stamps): passed at once, however far; at least one, as the
          // frame lies a step's millionth or more ahead. Stamps so large
          // that a step no longer moves the clock end the reading.
          const double passed = next + std::ceil((time - next) * fps - 1e-6) / fps;
          if (!(passed > next)) {
            ended = true;
            break;
          }
          next = passed;
          continue;
        }
        if (summary.frames == reading.maxFrames) {
          summary.more = true;
          ended = true;
          break;
        }
        Result<PixelBuffer> image = ToImage(av, *frame, scaler);
        if (image && turn) {
          std::optional<PixelBuffer> turned = Turned(*image, *turn);
          image = turned ? Result<PixelBuffer>(std::move(*turned))
                         : Result<PixelBuffer>(TooLargeError("out of memory"));
        }
        if (image && TooLarge({image->Width(), image->Height()})) {
          image = TooLargeError(SizeText({image->Width(), image->Height()}));
        }
        if (!image) {
          failure = image.Failure();
          return false;
        }
        SourcePicture picture = image->Picture();
        picture.originalWidth = picture.width;
        picture.originalHeight = picture.height;
        take(DecodedFrame{std::move(picture), delayMs});
        ++summary.frames;
        const double following = next + 1.0 / fps;
        ended = !(following > next);  // a clock too far on to step
        next = following;
      }
      av.frame_unref(frame.get());
    }
    return true;
  };
  while (!ended && !reading.Stopped()) {
    const int read = av.read_frame(format, packet.get());
    if (read < 0) {
      av.codec_send_packet(decoder.get(), nullptr);  // the frames still inside
      receive();
      brokenOff = read != AVERROR_EOF;
      break;
    }
    if (packet->stream_index == index) {
      const int sent = av.codec_send_packet(decoder.get(), packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        av.packet_unref(packet.get());
        av.freeContext(scaler);
        return Damaged("the video's data is damaged (" + Reason(av, sent) + ")");
      }
      if (!receive()) {
        av.packet_unref(packet.get());
        break;
      }
    }
    av.packet_unref(packet.get());
  }
  av.freeContext(scaler);
  if (failure) {
    return *failure;
  }
  if (summary.frames == 0) {
    return Damaged("no frame of the video lies in the part asked for");
  }
  // A video cut short (a copy broken off, a file still being written) gives
  // what it holds, and says so.
  std::optional<int> expected = FramesIn(*opened, reading, fps);
  if (expected) {
    *expected -= reading.from;
  }
  if (!summary.more && (brokenOff || (expected && summary.frames + 1 < *expected))) {
    summary.warnings.push_back("the video is cut short: " + std::to_string(summary.frames) +
                               " frames read" +
                               (expected ? " of " + std::to_string(*expected) : std::string()));
  }
  return summary;
}

}  // namespace glyphmill
