#pragma once
// Markdown (CommonMark) to HTML for the texts that event organisers and
// server operators write. Raw HTML in the text passes through unchanged, so
// an organiser's <b> or <div class="h1"> keeps its effect.

#include <QString>

[[nodiscard]] QString markdownToHtml(const QString& text);
