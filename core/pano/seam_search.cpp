#include "core/pano/seam_search.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

struct SeamSearch::Seam {
  cv::Mat scoreSum;  // CV_32F; rows: vertical shifts, columns: overlaps (largest first)
  double textureSum = 0;
};

struct SeamSearch::Pictures {
  std::vector<cv::Mat> last;  // the last frame's pictures as searched (owned copies)
};

namespace {

// Local maxima closer than this to the peak belong to the peak's own hill.
constexpr int kPeakRadius = 2;

struct Range {
  int strip;       // template width = smallest overlap
  int maxOverlap;  // largest overlap
  int maxShift;
};

}  // namespace

SeamSearch::SeamSearch(bool colour, SeamSearchLimits limits)
    : limits_(limits), scale_(colour ? 2 : 1), pictures_(std::make_unique<Pictures>()) {}

SeamSearch::~SeamSearch() = default;

bool SeamSearch::addFrame(Image image, std::string& error) {
  const ImageRegions regions = image.regions();
  if (image.empty() || image.format() != GRAY8) {
    error = "not a grey (raw) frame";
    return false;
  }
  if (regions.size() < 2) {
    error = "the frame has fewer than two sensor pictures";
    return false;
  }
  const int w = regions[0].width, h = regions[0].height;
  for (const ImageRegion& r : regions) {
    if (r.width != w || r.height != h || r.x < 0 || r.y < 0 || r.x + r.width > image.width() ||
        r.y + r.height > image.height()) {
      error = "the frame's sensor pictures differ in size or leave the frame";
      return false;
    }
  }
  if (frames_ > 0 && (w != pictureWidth_ || h != pictureHeight_ || regions.size() != seams_.size() + 1)) {
    error = "the frame differs in shape from the first one";
    return false;
  }

  const int ws = w / scale_, hs = h / scale_;
  const Range range{limits_.minOverlap / scale_,
                    (limits_.maxOverlap > 0 ? std::min(limits_.maxOverlap, w) : w / 2) / scale_,
                    limits_.maxShift / scale_};
  if (range.strip < 4 || range.maxOverlap < range.strip || range.maxShift < 1 || hs - 2 * range.maxShift < 16) {
    error = "the sensor pictures are too small for the search limits";
    return false;
  }

  const cv::Mat full(image.height(), image.width(), CV_8UC1, image.plane(0), std::size_t(image.stride(0)));
  std::vector<cv::Mat> pictures;
  for (const ImageRegion& r : regions) {
    const cv::Mat picture = full(cv::Rect(r.x, r.y, r.width, r.height));
    if (scale_ == 1) {
      pictures.push_back(picture);
    } else {
      cv::Mat half;
      cv::resize(picture, half, cv::Size(ws, hs), 0, 0, cv::INTER_AREA);
      pictures.push_back(half);
    }
  }

  if (frames_ == 0) {
    pictureWidth_ = w;
    pictureHeight_ = h;
    seams_.assign(regions.size() - 1, Seam());
  }
  for (std::size_t s = 0; s + 1 < pictures.size(); ++s) {
    // The right picture's first columns, less the rows a shift may move out
    // of view, against every place they can take in the left picture.
    const cv::Mat strip = pictures[s + 1](cv::Rect(0, range.maxShift, range.strip, hs - 2 * range.maxShift));
    const cv::Mat area = pictures[s](cv::Rect(ws - range.maxOverlap, 0, range.maxOverlap, hs));
    cv::Mat scores;
    cv::matchTemplate(area, strip, scores, cv::TM_CCOEFF_NORMED);
    cv::Scalar mean, deviation;
    cv::meanStdDev(strip, mean, deviation);
    Seam& seam = seams_[s];
    if (seam.scoreSum.empty()) seam.scoreSum = cv::Mat::zeros(scores.size(), CV_32F);
    seam.scoreSum += scores;
    seam.textureSum += deviation[0];
  }
  pictures_->last.clear();
  for (const cv::Mat& p : pictures) pictures_->last.push_back(p.clone());
  ++frames_;
  return true;
}

double SeamSearch::overlapAgreement(std::ptrdiff_t seam, int overlap, int shift) const {
  const cv::Mat& left = pictures_->last[std::size_t(seam)];
  const cv::Mat& right = pictures_->last[std::size_t(seam) + 1];
  // Row r of the left picture shows what row r + shift of the right one does.
  const int top = std::max(0, -shift), bottom = std::min(left.rows, left.rows - shift);
  if (overlap <= 0 || overlap > left.cols || bottom - top < 2) return -1;
  const cv::Mat a = left(cv::Rect(left.cols - overlap, top, overlap, bottom - top));
  const cv::Mat b = right(cv::Rect(0, top + shift, overlap, bottom - top));
  cv::Mat score;
  cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
  return double(score.at<float>(0, 0));
}

std::vector<SeamFinding> SeamSearch::findings() const {
  std::vector<SeamFinding> out;
  if (frames_ == 0) return out;
  const int maxOverlap = (limits_.maxOverlap > 0 ? std::min(limits_.maxOverlap, pictureWidth_) : pictureWidth_ / 2) /
                         scale_;
  const int maxShift = limits_.maxShift / scale_;
  for (const Seam& seam : seams_) {
    SeamFinding f;
    const cv::Mat scores = seam.scoreSum / double(frames_);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
    // Column u puts the strip at u in the searched area: the overlap is what
    // remains of the area right of it. Row v puts the strip's first row
    // (row maxShift of the right picture) on row v of the left picture.
    f.overlap = (maxOverlap - at.x) * scale_;
    f.shift = (maxShift - at.y) * scale_;
    f.score = best;

    cv::Mat hills;
    cv::dilate(scores, hills, cv::Mat());
    double rival = -1;
    for (int y = 0; y < scores.rows; ++y)
      for (int x = 0; x < scores.cols; ++x) {
        const float v = scores.at<float>(y, x);
        if (v < hills.at<float>(y, x)) continue;
        if (std::abs(x - at.x) <= kPeakRadius && std::abs(y - at.y) <= kPeakRadius) continue;
        rival = std::max(rival, double(v));
      }
    f.margin = best - rival;
    // The strip is a small part of the overlap: the whole overlap must agree
    // as well, or a strip that only looks like another place (a repeating
    // pattern, an overlap narrower than the strip) would decide.
    f.agreement = overlapAgreement(&seam - seams_.data(), maxOverlap - at.x, maxShift - at.y);

    const bool atEdge = at.x == 0 || at.x == scores.cols - 1 || at.y == 0 || at.y == scores.rows - 1;
    if (seam.textureSum / frames_ < kMinTexture)
      f.reason = "too little texture";
    else if (best < kMinScore || f.agreement < kMinScore || f.margin < kMinMargin)
      f.reason = "no clear match";
    else if (atEdge)
      f.reason = "best match at the edge of the search range";
    else
      f.found = true;
    out.push_back(std::move(f));
  }
  return out;
}
