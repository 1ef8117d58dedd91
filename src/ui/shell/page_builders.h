#pragma once
// The pages of the program, one builder per page request type, each defined
// beside its page (the family's *_pages.cpp). The factory registers a builder
// for every type in ProgramPageRequests: a type there without its builder
// does not compile, and a builder declared here but not defined does not link.

class Page;

struct AboutDocumentPageRequest;
struct AboutPageRequest;
struct ApiServerPageRequest;
struct AppUpdatePageRequest;
struct CreateWalletPageRequest;
struct DecryptWalletPageRequest;
struct EventListPageRequest;
struct EventLotPageRequest;
struct ImportWalletPageRequest;
struct IndexErrorPageRequest;
struct IndexPageRequest;
struct KeyManagerPageRequest;
struct MarkdownViewPageRequest;
struct ServerUserManagerPageRequest;
struct VotePopupPageRequest;
struct VotingListPageRequest;
struct VotingPageRequest;
struct VotingResultPageRequest;

template <typename... Requests>
struct PageRequestList {};

// Every screen the window opens.
using ProgramPageRequests =
    PageRequestList<IndexPageRequest, IndexErrorPageRequest, AboutPageRequest,
                    AboutDocumentPageRequest, CreateWalletPageRequest, DecryptWalletPageRequest,
                    ImportWalletPageRequest, ApiServerPageRequest, ServerUserManagerPageRequest,
                    KeyManagerPageRequest, AppUpdatePageRequest, EventListPageRequest,
                    EventLotPageRequest, VotingListPageRequest, VotingResultPageRequest,
                    MarkdownViewPageRequest, VotingPageRequest, VotePopupPageRequest>;

// ui/home
Page* buildPage(const IndexPageRequest& request);
Page* buildPage(const IndexErrorPageRequest& request);
Page* buildPage(const AboutPageRequest& request);
Page* buildPage(const AboutDocumentPageRequest& request);
// ui/wallet
Page* buildPage(const CreateWalletPageRequest& request);
Page* buildPage(const DecryptWalletPageRequest& request);
Page* buildPage(const ImportWalletPageRequest& request);
// ui/api_server
Page* buildPage(const ApiServerPageRequest& request);
// ui/server_user_manager
Page* buildPage(const ServerUserManagerPageRequest& request);
Page* buildPage(const KeyManagerPageRequest& request);
// ui/app_update
Page* buildPage(const AppUpdatePageRequest& request);
// ui/event
Page* buildPage(const EventListPageRequest& request);
Page* buildPage(const EventLotPageRequest& request);
// ui/voting
Page* buildPage(const VotingListPageRequest& request);
Page* buildPage(const VotingResultPageRequest& request);
Page* buildPage(const MarkdownViewPageRequest& request);
Page* buildPage(const VotingPageRequest& request);
Page* buildPage(const VotePopupPageRequest& request);
