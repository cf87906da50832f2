#pragma once
// Which way ScrollWindow moves a rectangle's text; the values are the video service's
// function numbers that ScrollWindow and Screen::scroll take.
namespace kelp {

enum class ScrollDirection : int {
    Up = 6,    // the text moves up one line per line; the bottom rows come free
    Down = 7,  // the text moves down; the top rows come free
};

}  // namespace kelp
