#include "core/pano/seam_search.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

struct SeamSearch::Seam {
  cv::Mat scoreSum;  // CV_32F; rows: vertical shifts, columns: overlaps (largest first)
  double textureSum = 0;
};

struct SeamSearch::Pictures {
  std::vector<std::vector<cv::Mat>> frames;  // each frame's pictures as searched (owned copies)
};

namespace {

// Local maxima closer than this to a better one belong to its hill.
constexpr int kPeakRadius = 2;
// How many of the strip's best places the whole overlap decides between.
constexpr int kCandidates = 6;

// The search in pictures as searched (half size for mosaics).
struct Range {
  int strip;       // template width = smallest overlap
  int maxOverlap;  // largest overlap
  int maxShift;
};

Range rangeFor(const SeamSearchLimits& limits, int scale, int pictureWidth) {
  const int maxOverlap = limits.maxOverlap > 0 ? std::min(limits.maxOverlap, pictureWidth) : pictureWidth / 2;
  return {limits.minOverlap / scale, maxOverlap / scale, limits.maxShift / scale};
}

struct Candidate {
  cv::Point at;
  double score = 0;      // the strip's
  double agreement = 0;  // the whole overlap's
};

// The best local maxima of `scores`, best first, each away from the better
// ones.
std::vector<Candidate> peaks(const cv::Mat& scores) {
  cv::Mat hills;
  cv::dilate(scores, hills, cv::Mat());
  std::vector<Candidate> all;
  for (int y = 0; y < scores.rows; ++y)
    for (int x = 0; x < scores.cols; ++x) {
      const float v = scores.at<float>(y, x);
      if (v >= hills.at<float>(y, x)) all.push_back({cv::Point(x, y), double(v), 0});
    }
  std::stable_sort(all.begin(), all.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  std::vector<Candidate> taken;
  for (const Candidate& c : all) {
    if (int(taken.size()) == kCandidates) break;
    const bool near = std::any_of(taken.begin(), taken.end(), [&](const Candidate& t) {
      return std::abs(t.at.x - c.at.x) <= kPeakRadius && std::abs(t.at.y - c.at.y) <= kPeakRadius;
    });
    if (!near) taken.push_back(c);
  }
  return taken;
}

// Correlation of the last `overlap` columns of `left` with the first ones of
// `right`, where row r of the left picture shows what row r + shift of the
// right one does.
double overlapAgreement(const cv::Mat& left, const cv::Mat& right, int overlap, int shift) {
  const int top = std::max(0, -shift), bottom = std::min(left.rows, left.rows - shift);
  if (overlap <= 0 || overlap > left.cols || bottom - top < 2) return -1;
  const cv::Mat a = left(cv::Rect(left.cols - overlap, top, overlap, bottom - top));
  const cv::Mat b = right(cv::Rect(0, top + shift, overlap, bottom - top));
  cv::Mat score;
  cv::matchTemplate(a, b, score, cv::TM_CCOEFF_NORMED);
  return double(score.at<float>(0, 0));
}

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
  const Range range = rangeFor(limits_, scale_, w);
  if (range.strip < 4 || range.maxOverlap < range.strip || range.maxShift < 1 || hs - 2 * range.maxShift < 16) {
    error = "the sensor pictures are too small for the search limits";
    return false;
  }

  const cv::Mat full(image.height(), image.width(), CV_8UC1, image.plane(0), std::size_t(image.stride(0)));
  std::vector<cv::Mat> pictures;
  for (const ImageRegion& r : regions) {
    const cv::Mat picture = full(cv::Rect(r.x, r.y, r.width, r.height));
    cv::Mat kept;
    if (scale_ == 1)
      kept = picture.clone();
    else
      cv::resize(picture, kept, cv::Size(ws, hs), 0, 0, cv::INTER_AREA);
    pictures.push_back(kept);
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
  pictures_->frames.push_back(std::move(pictures));
  ++frames_;
  return true;
}

std::vector<SeamFinding> SeamSearch::findings() const {
  std::vector<SeamFinding> out;
  if (frames_ == 0) return out;
  const Range range = rangeFor(limits_, scale_, pictureWidth_);
  for (std::size_t s = 0; s < seams_.size(); ++s) {
    const Seam& seam = seams_[s];
    // The strip is a small part of the overlap and may look like several
    // places (a repeating pattern, an overlap narrower than the strip): its
    // best places are candidates, and the whole overlap, over every frame,
    // decides between them. Column u of the score map puts the strip at u
    // in the searched area, so the overlap is what remains right of it; row
    // v puts the strip's first row (row maxShift of the right picture) on
    // row v of the left picture.
    std::vector<Candidate> candidates = peaks(seam.scoreSum / double(frames_));
    for (Candidate& c : candidates) {
      double sum = 0;
      for (const std::vector<cv::Mat>& frame : pictures_->frames)
        sum += overlapAgreement(frame[s], frame[s + 1], range.maxOverlap - c.at.x, range.maxShift - c.at.y);
      c.agreement = sum / frames_;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.agreement > b.agreement; });
    const Candidate best = candidates.empty() ? Candidate() : candidates[0];

    SeamFinding f;
    f.overlap = (range.maxOverlap - best.at.x) * scale_;
    f.shift = (range.maxShift - best.at.y) * scale_;
    f.score = best.score;
    f.agreement = best.agreement;
    f.margin = best.agreement - (candidates.size() > 1 ? candidates[1].agreement : -1.0);
    const cv::Size size = seam.scoreSum.size();
    const bool atEdge = best.at.x == 0 || best.at.x == size.width - 1 || best.at.y == 0 || best.at.y == size.height - 1;
    if (seam.textureSum / frames_ < kMinTexture)
      f.reason = "too little texture";
    else if (candidates.empty() || best.agreement < kMinScore || f.margin < kMinMargin)
      f.reason = "no clear match";
    else if (atEdge)
      f.reason = "best match at the edge of the search range";
    else
      f.found = true;
    out.push_back(std::move(f));
  }
  return out;
}
