// page_compare: the corpus rendering test's measuring step. For each pair of page pictures (ours,
// then the peer's) it prints one line of figures: both sizes, whether they agree, the share of
// differing pixels, the PSNR and which picture is blank. Exit 1 when a picture cannot be read,
// 2 for a wrong command line. A test program only; it never ships.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/support/PageCompare.h"

int main(int argc, char** argv)
{
    if (argc < 3 || (argc - 1) % 2 != 0) {
        std::cerr << "usage: page_compare OURS.png PEER.png [OURS.png PEER.png ...]\n";
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        ZelkTest::RgbPicture ours;
        ZelkTest::RgbPicture peer;
        std::string error;
        if (!ZelkTest::ReadPng(argv[i], ours, error) || !ZelkTest::ReadPng(argv[i + 1], peer, error)) {
            std::cerr << "error: " << error << "\n";
            return 1;
        }
        const ZelkTest::PageFigures figures = ZelkTest::ComparePages(ours, peer);
        char psnr[32];
        std::snprintf(psnr, sizeof psnr, std::isinf(figures.psnr) ? "inf" : "%.2f", figures.psnr);
        char share[32];
        std::snprintf(share, sizeof share, "%.6f", figures.differingShare);
        std::cout << "ours " << ours.width << "x" << ours.height << " peer " << peer.width << "x" << peer.height
                  << " sizes " << (figures.sizesAgree ? "agree" : "differ") << " differing " << share << " psnr "
                  << psnr << " ours-blank " << figures.oursBlank << " peer-blank " << figures.peerBlank << "\n";
    }
    return 0;
}
